// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/messages.h"

#include "tiltor/ui/ui_texts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

namespace tiltor::ui {
namespace {

std::unique_ptr<UserPrompts>& Current()
{
    // One default UserPrompts, made on first use. SetPrompts replaces it, so each Prompts call
    // reaches whatever is installed at that moment.
    static std::unique_ptr<UserPrompts> prompts = std::make_unique<UserPrompts>();
    return prompts;
}

}  // namespace

QString MessageText(MessageBoxId id, int language)
{
    switch (id) {
        case MessageBoxId::Ladefehler_Dialog:
            return Text(Txt::LoadError, language);
        case MessageBoxId::Keine_Ergebnisse:
            return Text(Txt::NothingToSave, language);
        case MessageBoxId::Kein_Bild:
            return Text(Txt::NoPicture, language);
        case MessageBoxId::abspDlg:
            return Text(Txt::ResultSaved, language);
    }
    // Reached only for a value outside the four ids, and the message is then empty.
    return {};
}

void UserPrompts::Message(QWidget* parent, const QString& text, int language, bool warning)
{
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, Text(Txt::MessageTitle, language), text,
                    QMessageBox::Ok, parent);
    // The OK button is relabelled so it follows the program's language rather than Qt's own
    // translation.
    box.button(QMessageBox::Ok)->setText(Text(Txt::Ok, language));
    box.exec();
}

void PrepareSaveQuestion(QMessageBox& box, int language)
{
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(Text(Txt::MessageTitle, language));
    box.setText(Text(Txt::UnsavedQuestion, language));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Enter answers Save; Escape or the close box answers Cancel.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
}

SaveAnswer UserPrompts::AskToSave(QWidget* parent, int language)
{
    QMessageBox box(parent);
    PrepareSaveQuestion(box, language);
    // Any result other than Save or Discard, including closing the box, counts as Cancel.
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveAnswer::Save;
        case QMessageBox::Discard:
            return SaveAnswer::Discard;
        default:
            return SaveAnswer::Cancel;
    }
}

QString UserPrompts::OpenFile(QWidget* parent, const QString& title, const QString& filter)
{
    // Returns an empty string when the user cancels. ReadOnly keeps the dialog from renaming or
    // deleting files.
    return QFileDialog::getOpenFileName(parent, title, {}, filter, nullptr, QFileDialog::ReadOnly);
}

QStringList UserPrompts::OpenFiles(QWidget* parent, const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, title, {}, filter, nullptr, QFileDialog::ReadOnly);
}

QString UserPrompts::SaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& proposed)
{
    // The proposed name is the dialog's starting selection; an empty result means the user
    // cancelled.
    return QFileDialog::getSaveFileName(parent, title, proposed, filter);
}

QString UserPrompts::Folder(QWidget* parent, const QString& title)
{
    return QFileDialog::getExistingDirectory(parent, title, {}, QFileDialog::ShowDirsOnly);
}

UserPrompts& Prompts()
{
    return *Current();
}

void SetPrompts(std::unique_ptr<UserPrompts> prompts)
{
    // A null argument puts back the default, so Prompts never dereferences a null pointer.
    Current() = prompts ? std::move(prompts) : std::make_unique<UserPrompts>();
}

void ShowMessage(QWidget* parent, MessageBoxId id, int language)
{
    // Goes through Prompts, so an installed replacement also receives these messages.
    Prompts().Message(parent, MessageText(id, language), language);
}

}  // namespace tiltor::ui
