// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's texts in German and English come from Qt translation files
// (tiltor_de.qm, tiltor_en.qm), installed in share/tiltor/translations.

#include <QStringList>

class QTranslator;

namespace tiltor::ui {

// The context every text of the window is translated in.
inline constexpr const char* kTranslationContext = "Tiltor";

// The translation of the window's texts into the language (kGerman or kEnglish), loaded on
// first use; null when its file is not found (the English source texts are used then).
const QTranslator* TiltorTranslator(int language);

// The folders searched for the translation files: share/tiltor/translations beside the
// program's bin folder (installed, or build/share in the build tree), then the XDG data folders.
QStringList TranslationFolders();

// The desktop's language between German and English (LANGUAGE, LC_ALL, LC_MESSAGES, LANG):
// the first of the user's languages that is one of them; English when neither is.
int DesktopLanguage();

}  // namespace tiltor::ui
