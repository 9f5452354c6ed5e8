// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the window tests: prompts that answer by themselves, and small pictures
// made in the test.

#include "tiltor/engine/session/session.h"
#include "tiltor/ui/adjust_dialog.h"
#include "tiltor/ui/language_dialog.h"
#include "tiltor/ui/main_window.h"
#include "tiltor/ui/messages.h"
#include "tiltor/ui/output_type_dialog.h"
#include "tiltor/ui/parameter_dialog.h"
#include "tiltor/ui/tiltor_document.h"
#include "tiltor/ui/tiltor_view.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QSlider;
class QToolBar;

namespace tiltor::ui::test {

// Answers every question of the window from its fields and records the messages.
class FakePrompts : public UserPrompts {
public:
    QStringList messages;
    QString openFile;
    QStringList openFiles;
    QString saveFile;
    QString folder;
    QString proposedSaveName;
    SaveAnswer saveAnswer = SaveAnswer::Discard;
    int saveQuestions = 0;  // how often the unsaved-correction question came

    void Message(QWidget*, const QString& text, int, bool) override { messages << text; }
    SaveAnswer AskToSave(QWidget*, int) override
    {
        ++saveQuestions;
        return saveAnswer;
    }
    QString openFilter;  // the filter the last open dialog offered
    QString OpenFile(QWidget*, const QString&, const QString& filter) override
    {
        openFilter = filter;
        return openFile;
    }
    QStringList OpenFiles(QWidget*, const QString&, const QString& filter) override
    {
        openFilter = filter;
        return openFiles;
    }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString& proposed) override
    {
        proposedSaveName = proposed;
        return saveFile;
    }
    QString Folder(QWidget*, const QString&) override { return folder; }
};

// What the tests look at inside the window's widgets, which keep it private.
struct WidgetAccess {
    // Parameter: the edit fields and check boxes by their control ids (null for others).
    static QLineEdit* Field(const ParamDlg& dialog, int id);
    static QCheckBox* Check(const ParamDlg& dialog, int id);

    // Adjust correction: the slider and the field of each adjustment.
    static QSlider* Slider(const AdjustDlg& dialog, AdjustDlg::Adjustment which) { return dialog.sliders_[which]; }
    static QLineEdit* Field(const AdjustDlg& dialog, AdjustDlg::Adjustment which) { return dialog.fields_[which]; }

    // Type of output.
    static QCheckBox* JpegCheck(const DarstDlg& dialog) { return dialog.jpeg_; }
    static QCheckBox* BmpCheck(const DarstDlg& dialog) { return dialog.bmp_; }
    static QCheckBox* TiffCheck(const DarstDlg& dialog) { return dialog.tiff_; }
    static QLineEdit* QualityField(const DarstDlg& dialog) { return dialog.quality_; }
    static QLineEdit* SharpenField(const DarstDlg& dialog) { return dialog.sharpenParameter_; }
    static QLineEdit* SuffixField(const DarstDlg& dialog) { return dialog.suffix_; }

    // Language.
    static QRadioButton* GermanButton(const SprachDlg& dialog) { return dialog.german_; }
    static QRadioButton* EnglishButton(const SprachDlg& dialog) { return dialog.english_; }

    // Main window.
    static QToolBar* ButtonBar(const CMainFrame& frame) { return frame.buttonBar_; }
    static QLabel* MessagePane(const CMainFrame& frame) { return frame.messagePane_; }

    // View: where the panels lie, the selection rectangle and its state (0 none, 1 being
    // drawn, 2 shown), the picture last drawn, and the picture a paint would draw now.
    static const PanelLayout& Layout(const CTiltorView& view) { return view.layout_; }
    static int SelectionState(const CTiltorView& view) { return view.selectionState_; }
    static ViewRect SelectionRect(const CTiltorView& view) { return view.selectionRect_; }
    static const QImage& Scene(const CTiltorView& view) { return view.scene_; }
    static const QImage& Compose(CTiltorView& view) { return view.Compose(); }
    // The scroll bar of the texts beside a picture without correction, and the rows of
    // text the last scene shows.
    static QScrollBar* TextScroll(const CTiltorView& view) { return view.textScroll_; }
    static const QStringList& ShownTextRows(const CTiltorView& view) { return view.shownTextRows_; }
};

// Installs fresh fake prompts and returns them (owned by the prompt registry).
FakePrompts& InstallFakePrompts();

// Loads a W × H picture whose pixels come from colour(x, t) (t counted from the top),
// as a loader would, and derives the analysis plane.
void LoadSyntheticPicture(TiltorSession& session, int width, int height,
                          const std::function<void(int x, int t, std::uint8_t bgr[3])>& colour);

// Marks the document's picture as corrected by the identity: matrices built for no
// rotation and no keystone, and the preview equal to the picture.
void SetIdentityCorrection(TiltorDocument& document);

// Uses a private per-user store for the test run.
void UseTestProfile();

// How long a test waits for a job of the window (loading, correcting, saving), in ms.
inline constexpr int kJobTimeout = 120000;

// A picture pattern whose colour changes along both axes, so that a cut or a turn shows.
inline void Colourful(int x, int t, std::uint8_t bgr[3])
{
    bgr[0] = static_cast<std::uint8_t>(x * 7);
    bgr[1] = static_cast<std::uint8_t>(t * 11);
    bgr[2] = static_cast<std::uint8_t>(x * t);
}

}  // namespace tiltor::ui::test
