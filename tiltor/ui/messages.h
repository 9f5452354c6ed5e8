// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one-line message boxes and the other questions the window asks the user (file and
// folder dialogs). Everything goes through one replaceable set of prompts, so tests can
// answer them without a person at the screen.

#include <QString>
#include <QStringList>
#include <memory>

class QMessageBox;
class QWidget;

namespace tiltor::ui {

// The four fixed message boxes.
enum class MessageBoxId {
    Ladefehler_Dialog,  // "An error occurred while trying to read the file."
    Keine_Ergebnisse,   // "Nothing to save."
    Kein_Bild,          // "No file loaded."
    abspDlg,            // "The result has been saved."
};

QString MessageText(MessageBoxId id, int language);

// The answers to "The corrected picture has not been saved. Save it now?".
enum class SaveAnswer { Save, Discard, Cancel };

// Sets up the question before an unsaved correction is dropped: its text, the title and
// the standard Save, Discard and Cancel buttons (their texts come from Qt's translation).
void PrepareSaveQuestion(QMessageBox& box, int language);

class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // A modal message titled "Message" / "Hinweis" with an OK button.
    virtual void Message(QWidget* parent, const QString& text, int language, bool warning = false);
    // Asks whether the unsaved correction is to be saved first.
    virtual SaveAnswer AskToSave(QWidget* parent, int language);
    // Empty when cancelled.
    virtual QString OpenFile(QWidget* parent, const QString& title, const QString& filter);
    virtual QStringList OpenFiles(QWidget* parent, const QString& title, const QString& filter);
    virtual QString SaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& proposed);
    virtual QString Folder(QWidget* parent, const QString& title);
};

UserPrompts& Prompts();
// Replaces the prompts (tests); null restores the dialogs.
void SetPrompts(std::unique_ptr<UserPrompts> prompts);

void ShowMessage(QWidget* parent, MessageBoxId id, int language);

}  // namespace tiltor::ui
