// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's language: Dutch (the language its texts are written in) or English, from
// Qt translation files (rsq_nl.qm, rsq_en.qm in share/rsq/translations). Qt's own texts
// (standard buttons, file dialogs) follow through Qt's translation of the same language.

#include <QString>
#include <QStringList>

namespace recovery::ui {

enum class UiLanguage { Dutch, English };

// The desktop's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG): Dutch when the first of the
// user's languages that is Dutch or English is Dutch; English otherwise.
UiLanguage DesktopLanguage();

// Installs the translations of the language. False when a file is missing: the window's
// texts then stay Dutch, or Qt's own English.
bool InstallLanguage(UiLanguage language);

// The language InstallLanguage installed last (Dutch before any).
UiLanguage InstalledLanguage();

// The folders searched for the window's translation files: share/rsq/translations beside
// the program's bin folder or the lib folder it lives in (installed, or build/share in the
// build tree), then the XDG data folders.
QStringList TranslationFolders();

}  // namespace recovery::ui
