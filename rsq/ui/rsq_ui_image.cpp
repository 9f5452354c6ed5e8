// SPDX-License-Identifier: GPL-3.0-or-later
// "Schijfbeeld maken…" in step 1: copies the chosen drive into an image file with
// its map, in the progress window, and then chooses the image as the source, so
// that the search reads the copy instead of the failing card.

#include "rsq/engine/source/rescue_map_file.h"
#include "rsq/engine/source/rescue_target_check.h"
#include "rsq/ui/image_copy_window.h"
#include "rsq/ui/qt_text.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq/ui/user_dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace recovery::ui {

namespace {

QString ImageTitle()
{
    return QCoreApplication::translate("RSQ", "Schijfbeeld maken");
}

// The map to go on from: the one beside the image, or a fresh one. An image
// without its map is refused, as copying into it would overwrite what it holds.
recovery::Result<recovery::RescueMap> StartingMap(const QString& image, const QString& map, std::uint64_t size)
{
    const bool imageExists = QFileInfo::exists(image), mapExists = QFileInfo::exists(map);
    // The four cases: image and map both exist, the map is read; neither exists, a fresh map is
    // made; only the image exists, it is refused; only the map exists, it is refused.
    if (imageExists && !mapExists)
        return recovery::Status::Failure(
            QCoreApplication::translate(
                "RSQ",
                "%1 bestaat al en heeft geen kaartbestand %2; kopiëren zou het overschrijven. Kies een "
                "andere naam.")
                .arg(image, map)
                .toStdString());
    // Neither file exists here, so the copy starts from a new map that spans the source's whole
    // size.
    if (!mapExists) return recovery::RescueMap(size);
    if (!imageExists)
        return recovery::Status::Failure(
            QCoreApplication::translate(
                "RSQ",
                "Het kaartbestand %1 bestaat, maar het schijfbeeld %2 niet. Verwijder het kaartbestand om "
                "opnieuw te beginnen.")
                .arg(map, image)
                .toStdString());
    // Both files exist, so the saved map is read against the source's size to go on from where the
    // copy stopped.
    recovery::Result<recovery::RescueMap> read = recovery::ReadRescueMap(map.toStdString(), size);
    // The reader's error is wrapped with the map's path, so the dialog names the file that could
    // not be read.
    if (!read)
        return recovery::Status::Failure(
            QCoreApplication::translate("RSQ", "Het kaartbestand %1 kan niet gelezen worden: %2")
                .arg(map, ToQString(read.error()))
                .toStdString());
    return read;
}

bool HoldsEarlierCopy(const recovery::RescueMap& map)
{
    // Any byte already finished or marked bad counts as earlier work. A map with neither state
    // gives false, and the window starts as a new copy.
    return map.bytesIn(recovery::AreaState::Finished) + map.bytesIn(recovery::AreaState::BadSector) > 0;
}

}  // namespace

void RSQ_UI::mnuMakeImage_Click()
{
    // Refused while a run is going, with no drive chosen (index below zero), or when the volume is
    // not open, because the copy reads through the open volume's device.
    if (running() || currentDrive_ < 0 || !RSQ.volume.isOpen()) {
        dialogs_->inform(
            this, ImageTitle(),
            QCoreApplication::translate("RSQ", "Kies eerst in stap 1 een apparaat dat gelezen kan worden."));
        return;
    }
    const QString sourcePath = drives_[currentDrive_].device;
    const QString image = dialogs_->saveFileName(this, QCoreApplication::translate("RSQ", "Schijfbeeld opslaan als"),
                                                 QFileInfo(sourcePath).completeBaseName() + QStringLiteral(".img"));
    if (image.isEmpty()) return;
    // The map goes beside the image, so "card.img" gives "card.img.map". StartingMap looks for
    // that name to go on with an earlier copy.
    const QString map = image + QStringLiteral(".map");
    recovery::RawSource& source = RSQ.volume.mappedSource()->device();
    // This is checked before StartingMap, so no map is read for a target that the check rejects.
    if (recovery::Status targets =
            recovery::CheckRescueTargets(source, sourcePath.toStdString(), image.toStdString(), map.toStdString());
        !targets) {
        dialogs_->error(
            this, ImageTitle(),
            QCoreApplication::translate("RSQ",
                                        "Het schijfbeeld kan daar niet worden opgeslagen, want de kaart zelf zou "
                                        "beschreven worden of het doel is geen gewoon bestand.\n\n%1")
                .arg(ToQString(targets.error())));
        return;
    }
    recovery::Result<recovery::RescueMap> start = StartingMap(image, map, source.sizeBytes());
    if (!start) {
        dialogs_->error(this, ImageTitle(), ToQString(start.error()));
        return;
    }
    // This is worked out before the map is moved into the window, because start is not read after
    // the move.
    const bool resuming = HoldsEarlierCopy(start.value());
    ImageCopyWindow copy(source, sourcePath, image, map, std::move(start).value(), resuming, this);
    copy.start();
    // Each later step reads the outcome after this call returns, once the copy window has closed.
    copy.exec();
    if (!copyFinished(copy.outcome(), image, map)) return;
    // Only a finished copy, or a stopped one that the user chose to search, becomes the source for
    // the search.
    chooseSource(image);
}

// Tells how the copy ended; true when the image is to be searched.
bool RSQ_UI::copyFinished(const recovery::RescueOutcome& outcome, const QString& image, const QString& map)
{
    // Failed returns false after the error dialog, Stopped returns the user's answer, and Done
    // falls through to true.
    switch (outcome.end) {
        case recovery::RescueEnd::Failed:
            dialogs_->error(
                this, ImageTitle(),
                QCoreApplication::translate("RSQ", "Het kopiëren is mislukt: %1").arg(ToQString(outcome.error)));
            return false;
        case recovery::RescueEnd::Stopped:
            // The question's default is No, so an incomplete image is searched only when the user
            // picks Yes.
            return dialogs_->askYesNo(
                this, ImageTitle(),
                QCoreApplication::translate(
                    "RSQ",
                    "Het kopiëren is gestopt. Het schijfbeeld %1 en het kaartbestand %2 zijn bewaard; "
                    "kies hetzelfde schijfbeeld opnieuw om verder te kopiëren.\n\nWilt u nu in het "
                    "onvolledige schijfbeeld zoeken?")
                    .arg(image, map),
                false);
        case recovery::RescueEnd::Done:
            break;
    }
    return true;
}

}  // namespace recovery::ui
