// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message boxes and file dialogs of the recovery program behind one small
// interface, so that tests answer them without a person in front of the screen.

#include <QString>

class QWidget;

namespace recovery::ui {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // An error box with the critical icon and an OK button.
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // An information box with an OK button.
    virtual void inform(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question with Yes and No; true for Yes. critical chooses the icon.
    virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text, bool critical) = 0;
    // A question with OK and Cancel; true for OK.
    virtual bool askOkCancel(QWidget* parent, const QString& title, const QString& text) = 0;
    // A save dialog; the empty text when it was left without a choice.
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& proposedName) = 0;
    // An open dialog for a disk-image file; the empty text when cancelled.
    virtual QString openImageFile(QWidget* parent, const QString& title) = 0;
};

// The real boxes and dialogs.
class WidgetDialogs final : public UserDialogs {
public:
    void error(QWidget* parent, const QString& title, const QString& text) override;
    void inform(QWidget* parent, const QString& title, const QString& text) override;
    bool askYesNo(QWidget* parent, const QString& title, const QString& text, bool critical) override;
    bool askOkCancel(QWidget* parent, const QString& title, const QString& text) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& proposedName) override;
    QString openImageFile(QWidget* parent, const QString& title) override;
};

}  // namespace recovery::ui
