// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/translations.h"

#include "tiltor/ui/ui_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>
#include <QTranslator>
#include <array>
#include <memory>

namespace tiltor::ui {

// The folder beside the program comes first, so its files win over the XDG folders. locateAll
// lists only folders that exist, while the first entry is listed whether it exists or not.
QStringList TranslationFolders()
{
    const QString relative = QStringLiteral("tiltor/translations");
    QStringList folders{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/") + relative)};
    folders +=
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, relative, QStandardPaths::LocateDirectory);
    return folders;
}

// Any language other than kGerman takes the English slot. Each slot is tried only once: after a
// failed load it stays null for the rest of the run, and later calls return null without searching
// again. The translators live in static storage, so the returned pointer stays valid.
const QTranslator* TiltorTranslator(int language)
{
    static std::array<std::unique_ptr<QTranslator>, 2> translators;
    static std::array<bool, 2> tried{};
    const int slot = language == kGerman ? 0 : 1;
    if (!tried[slot]) {
        tried[slot] = true;
        auto translator = std::make_unique<QTranslator>();
        const QString name = language == kGerman ? QStringLiteral("tiltor_de") : QStringLiteral("tiltor_en");
        for (const QString& folder : TranslationFolders()) {
            if (translator->load(name, folder)) {
                translators[slot] = std::move(translator);
                break;
            }
        }
    }
    return translators[slot].get();
}

int DesktopLanguage()
{
    // uiLanguages is in the user's order of preference. The prefix match makes "de-AT" German and
    // "en-GB" English.
    for (const QString& name : QLocale::system().uiLanguages()) {
        if (name.startsWith(QLatin1String("de"))) return kGerman;
        if (name.startsWith(QLatin1String("en"))) return kEnglish;
    }
    return kEnglish;
}

}  // namespace tiltor::ui
