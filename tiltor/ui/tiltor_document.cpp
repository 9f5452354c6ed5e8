// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/tiltor_document.h"

#include "tiltor/imaging/write/output_names.h"
#include "tiltor/ui/ui_texts.h"

#include <QFile>
#include <QThread>
#include <iostream>

namespace tiltor::ui {

std::string LocalPath(const QString& path)
{
    // encodeName converts the path to the file system's local 8-bit encoding, so the engine can
    // open it through a std::string.
    return QFile::encodeName(path).toStdString();
}

void TiltorDocument::ReadSettingsOnce(const std::filesystem::path& readFrom, const std::filesystem::path& writeTo)
{
    if (settingsRead_) return;
    // The flag is set before reading, so a failed read is not tried again. The error is only
    // printed, and the session goes on with whatever its settings hold.
    settingsRead_ = true;
    settingsFile_ = writeTo;
    if (const Status read = tiltor::ReadSettings(readFrom, session.settings); !read) {
        std::cerr << "Tiltor: " << read.error() << '\n';
    }
    ApplySettingsRunValues(session);
}

void TiltorDocument::WriteSettings()
{
    // Before ReadSettingsOnce has set settingsFile_, there is nowhere to write and nothing
    // happens.
    if (settingsFile_.empty()) return;
    if (const Status written = tiltor::WriteSettings(settingsFile_, session.settings); !written) {
        std::cerr << "Tiltor: the settings could not be written: " << written.error() << '\n';
    }
}

Status TiltorDocument::Load(const QString& path, Progress& progress)
{
    // The old picture is released first, so a failed load leaves no picture; ReleaseWorkingImage
    // then drops whatever the failed load left behind.
    Release();
    const Result<imaging::PictureFormat> result = imaging::LoadPicture(LocalPath(path), session, source, progress);
    if (!result) {
        ReleaseWorkingImage(session);
        return result.status();
    }
    // The gray analysis plane is derived only after a successful load, using the preprocessing
    // setting.
    DeriveAnalysisGray(session.image, session.settings.preprocessing);
    return {};
}

void TiltorDocument::Release()
{
    // Dropping the picture also clears the unsaved flag, because the correction goes with it.
    correctionUnsaved = false;
    ReleaseWorkingImage(session);
    imaging::ResetPictureSource(source);
}

std::string TiltorDocument::SaveBaseName() const
{
    // Any command-line mode other than None makes the given output path the base name instead of
    // the picture's name.
    if (commandLine.mode != CommandLineMode::None) {
        return imaging::CommandLineOutputName(LocalPath(commandLine.outputPath));
    }
    return imaging::OutputBaseName(LocalPath(picturePath), session.settings.fileNameSuffix);
}

QString TiltorDocument::ProposedSaveAsName() const
{
    const QString base = QFile::decodeName(QByteArray::fromStdString(SaveBaseName()));
    // Only a lower-case ".bmp" ending is cut: "photo_x.bmp" becomes "photo_x", and any other name
    // is kept as it is.
    return base.endsWith(QLatin1String(".bmp")) ? base.left(base.size() - 4) : base;
}

int TiltorDocument::EffectiveResultTypes() const
{
    // A nonzero override wins over the settings; an override of 4 with settings of 7 writes TIFF
    // only.
    return commandLine.resultTypesOverride != 0 ? commandLine.resultTypesOverride : session.settings.resultTypes;
}

imaging::RenderOutcome TiltorDocument::Render(bool toFile, const std::string& baseName,
                                              const imaging::SelectionInput& selection, Progress& progress)
{
    imaging::RenderRequest request;
    request.toFile = toFile;
    request.path = baseName;
    request.selection = selection;
    request.resultTypesOverride = commandLine.resultTypesOverride;
    // At least one thread is always asked for, even if Qt reports fewer.
    request.threads = std::max(1, QThread::idealThreadCount());
    return imaging::RenderResult(session, source, request, progress);
}

QString TiltorDocument::NoFileTitle() const
{
    return Text(Txt::NoFileLoaded, language());
}

QString DescribeWriteProblems(const imaging::RenderOutcome& outcome, int language)
{
    QStringList lines;
    for (const imaging::WrittenFile& file : outcome.files) {
        // Only files whose write failed are listed, each as its path followed by its error; if
        // none failed, the result is empty.
        if (file.ok) continue;
        lines << QStringLiteral("%1: %2").arg(QFile::decodeName(QByteArray::fromStdString(file.path)),
                                              QString::fromStdString(file.error));
    }
    if (lines.isEmpty()) return {};
    return Text(Txt::SaveFailed, language) + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

}  // namespace tiltor::ui
