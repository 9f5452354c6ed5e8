// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui_test_support.h"

#include "tiltor/engine/correction/correction_model.h"

#include <QCoreApplication>
#include <QSettings>
#include <memory>

namespace tiltor::ui::test {

// The reference is taken before the unique_ptr is moved into SetPrompts, because after the move
// the pointer is empty and only the registry holds the object; the caller then sets answers on the
// very object the window asks.
FakePrompts& InstallFakePrompts()
{
    auto prompts = std::make_unique<FakePrompts>();
    FakePrompts& ref = *prompts;
    SetPrompts(std::move(prompts));
    return ref;
}

// Maps the dialog's numeric control ids to its private edit fields, so tests can address fields by
// the same ids the dialog uses; any id not listed gives nullptr.
QLineEdit* WidgetAccess::Field(const ParamDlg& dialog, int id)
{
    switch (id) {
        case 1011:
            return dialog.minLength_;
        case 1007:
            return dialog.contrast_;
        case 1014:
            return dialog.deviation_;
        case 1015:
            return dialog.amount_;
        case 1018:
            return dialog.horizontal_;
        case 1016:
            return dialog.distortion_;
        case 1017:
            return dialog.focal_;
        default:
            return nullptr;
    }
}

QCheckBox* WidgetAccess::Check(const ParamDlg& dialog, int id)
{
    // Only these two ids name check boxes; every other id gives nullptr.
    if (id == 1000) return dialog.rotations_;
    if (id == 1001) return dialog.exifOrientation_;
    return nullptr;
}

void LoadSyntheticPicture(TiltorSession& session, int width, int height,
                          const std::function<void(int x, int t, std::uint8_t bgr[3])>& colour)
{
    // Without a started load there is no pixel buffer to fill, so qFatal ends the whole test run
    // with the loader's error text.
    if (const Status status = BeginPictureLoad(session, width, height); !status) qFatal("%s", status.error().c_str());
    WorkingImage& image = session.image;
    for (int y = 0; y < height; ++y) {
        // The buffer's row y is handed to colour as t = height − 1 − y, so row 0 of the buffer is
        // the bottom picture row; with height 100, y = 0 gives t = 99. Each call gets a pointer to
        // that pixel's three bytes.
        for (int x = 0; x < width; ++x) colour(x, height - 1 - y, image.pictureBits.data() + image.PixelOffset(x, y));
    }
    const Settings& s = session.settings;
    // The gray plane is built from the filled pixels with the session's channel weights before the
    // load is finished, and the analysis plane with the preprocessing setting after it, in the
    // order the helper's declaration describes as a loader's.
    DeriveRawGray(image, s.redWeight, s.greenWeight, s.blueWeight);
    FinishPictureLoad(session);
    DeriveAnalysisGray(image, s.preprocessing);
}

void SetIdentityCorrection(TiltorDocument& document)
{
    TiltorSession& session = document.session;
    BuildFinalCorrection(session.matrices, session.Model(), 0, 0);
    // The preview is a copy of the picture, so anything drawn or written from it shows the loaded
    // pixels unchanged.
    session.image.previewBits = session.image.pictureBits;
    session.correctionValid = true;
    // Called after correctionValid is set, so the display flags are derived from the corrected
    // state.
    document.UpdateDisplayFlags();
}

void UseTestProfile()
{
    // The default QSettings object is keyed by these two names, so the clear() below empties only
    // the store under the test names and each run starts from default settings.
    QCoreApplication::setOrganizationName(QStringLiteral("Harnwick Freeware tests"));
    QCoreApplication::setApplicationName(QStringLiteral("Tiltor tests"));
    QSettings().clear();
}

}  // namespace tiltor::ui::test
