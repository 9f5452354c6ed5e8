// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/application.h"

#include "tiltor/ui/main_window.h"
#include "tiltor/ui/messages.h"
#include "tiltor/ui/program_pictures.h"
#include "tiltor/ui/translations.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace tiltor::ui {

// A missing key falls back to DesktopLanguage(). A stored 0 means German, and any other value,
// including one that is not a number, means English.
int StoredLanguage()
{
    bool ok = false;
    const QVariant stored = QSettings().value(QStringLiteral("Language/SPRACH"));
    if (!stored.isValid()) return DesktopLanguage();
    const int value = stored.toInt(&ok);
    return ok && value == 0 ? kGerman : kEnglish;
}

int StoredSaveButtonMode()
{
    bool ok = false;
    const int value = QSettings().value(QStringLiteral("SaveExit/SAVE")).toInt(&ok);
    // Only a readable 0 selects mode 0; a missing or unreadable value gives 1.
    return ok && value == 0 ? 0 : 1;
}

namespace {

// A choice that is on unless the profile holds a 0 for it.
bool StoredSwitch(const QString& key)
{
    bool ok = false;
    const int value = QSettings().value(key).toInt(&ok);
    // A missing or non-numeric value leaves `ok` false, so the switch reads as on.
    return !(ok && value == 0);
}

}  // namespace

bool StoredRefinement()
{
    return StoredSwitch(QStringLiteral("Refine/REFINE"));
}

void StoreRefinement(bool refine)
{
    QSettings().setValue(QStringLiteral("Refine/REFINE"), refine ? 1 : 0);
}

bool StoredLensDistortion()
{
    return StoredSwitch(QStringLiteral("Lens/LENS"));
}

void StoreLensDistortion(bool use)
{
    QSettings().setValue(QStringLiteral("Lens/LENS"), use ? 1 : 0);
}

void ApplyQtTranslation(int language)
{
    // Holds the one translator installed by this function. It is removed and deleted first, so
    // switching languages never stacks translators.
    static QTranslator* translator = nullptr;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (language != kGerman) return;
    auto* german = new QTranslator;
    if (german->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(german);
        translator = german;
    } else {
        delete german;
    }
}

int RunTiltor(QApplication& app)
{
    // These names must be set before any default-constructed QSettings is used, because
    // StoredLanguage and the other readers below rely on them.
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganization));
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplication));
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kApplication));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.phototools.tiltor"));

    TiltorDocument document;
    document.setLanguage(StoredLanguage());
    document.setSaveButtonMode(StoredSaveButtonMode());
    document.session.refineCorrection = StoredRefinement();
    document.session.useLensDistortion = StoredLensDistortion();
    const int language = document.language();
    ApplyQtTranslation(language);
    QGuiApplication::setWindowIcon(QIcon(ProgramIcon(256)));

    // The settings file is looked up in the folder of the running executable.
    const std::filesystem::path programFolder =
        QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toStdString();
    document.ReadSettingsOnce(SettingsFileToRead(programFolder), SettingsFilePath(programFolder));
    document.commandLine = ParseCommandLine(app.arguments().mid(1));
    // Without a picture to load, the title shown is the one for no file.
    document.picturePath = document.commandLine.pendingLoad ? document.commandLine.picturePath : document.NoFileTitle();

    // A picture that cannot be opened at all ends the program before its window appears.
    if (document.commandLine.pendingLoad && !QFileInfo(document.commandLine.picturePath).isReadable()) {
        Prompts().Message(
            nullptr, Text(Txt::CannotOpenDocument, language) + QStringLiteral(":\n") + document.commandLine.picturePath,
            language, true);
        return 1;
    }

    CMainFrame frame(document, language, document.saveButtonMode());
    // Each language change in the view swaps Qt's own texts to match.
    QObject::connect(frame.View(), &CTiltorView::languageChanged, &app, [](int chosen) { ApplyQtTranslation(chosen); });
    frame.show();
    // The splash is skipped when TILTOR_NO_SPLASH is set. It is parented to the view, which owns
    // it as a Qt child.
    if (!qEnvironmentVariableIsSet("TILTOR_NO_SPLASH")) new CSplashWnd(SplashPicture(), frame.View());
    const int code = app.exec();

    // Settings are written only after the event loop returns, and the document is released last.
    document.WriteSettings();
    document.Release();
    return code;
}

}  // namespace tiltor::ui
