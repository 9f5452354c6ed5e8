// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/ui_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

namespace recovery::ui {
namespace {

// Holds Dutch until InstallLanguage first runs, matching the source language of the texts.
UiLanguage installed = UiLanguage::Dutch;

// Replaces the translator of one kind (the window's, or Qt's own) by the file found, or by none.
bool Replace(QTranslator*& current, const QString& name, const QStringList& folders)
{
    // The old translator is removed and deleted before the lookup, so a failed lookup leaves none
    // installed and the source texts show.
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
        current = nullptr;
    }
    // Folders are tried in order and the first successful load wins; with an empty folder list
    // nothing loads, which only removes the current translator.
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : folders) {
        if (translator->load(name, folder)) {
            QCoreApplication::installTranslator(translator);
            current = translator;
            return true;
        }
    }
    delete translator;
    return false;
}

}  // namespace

UiLanguage DesktopLanguage()
{
    // The first of the user's languages that starts with "nl" or "en" decides. For example, ["de",
    // "nl-NL", "en"] gives Dutch. With no such entry, the result is English.
    for (const QString& name : QLocale::system().uiLanguages()) {
        if (name.startsWith(QLatin1String("nl"))) return UiLanguage::Dutch;
        if (name.startsWith(QLatin1String("en"))) return UiLanguage::English;
    }
    return UiLanguage::English;
}

// Order is priority: the two folders relative to the program's own directory come before the XDG
// data folders.
QStringList TranslationFolders()
{
    const QString relative = QStringLiteral("share/rsq/translations");
    const QDir program(QCoreApplication::applicationDirPath());
    QStringList folders{program.filePath(QStringLiteral("../") + relative),
                        program.filePath(QStringLiteral("../../") + relative)};
    folders += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("rsq/translations"),
                                         QStandardPaths::LocateDirectory);
    return folders;
}

bool InstallLanguage(UiLanguage language)
{
    // The static pointers keep the installed translators across calls, so each call replaces the
    // previous pair instead of stacking new ones.
    static QTranslator* window = nullptr;
    static QTranslator* qt = nullptr;
    installed = language;
    const bool dutch = language == UiLanguage::Dutch;
    const bool windowFound =
        Replace(window, dutch ? QStringLiteral("rsq_nl") : QStringLiteral("rsq_en"), TranslationFolders());
    // Qt's own texts are English to begin with.
    if (!dutch) {
        // For English, Qt's translator is removed and not replaced, so the result depends only on
        // the window's file.
        Replace(qt, QString(), {});
        return windowFound;
    }
    const bool qtFound = Replace(qt, QStringLiteral("qtbase_nl"), {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    // Dutch counts as installed only when both the window's file and Qt's file loaded.
    return windowFound && qtFound;
}

UiLanguage InstalledLanguage()
{
    return installed;
}

}  // namespace recovery::ui
