// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes and file dialogs answered by the test: every call is logged,
// answers are taken from queues (No / Cancel / nothing when a queue is empty).

#include "rsq/ui/user_dialogs.h"

#include <QQueue>
#include <QStringList>

namespace recovery::ui {

class ScriptedDialogs final : public UserDialogs {
public:
    QStringList log;  // "error: <text>", "inform: ...", "yesno: ...", "okcancel: ...", "save", "open"
    QQueue<bool> answers;
    QQueue<QString> fileNames;

    void error(QWidget*, const QString&, const QString& text) override { log << QStringLiteral("error: ") + text; }
    void inform(QWidget*, const QString&, const QString& text) override { log << QStringLiteral("inform: ") + text; }
    bool askYesNo(QWidget*, const QString&, const QString& text, bool) override
    {
        log << QStringLiteral("yesno: ") + text;
        return answers.isEmpty() ? false : answers.dequeue();
    }
    bool askOkCancel(QWidget*, const QString&, const QString& text) override
    {
        log << QStringLiteral("okcancel: ") + text;
        return answers.isEmpty() ? false : answers.dequeue();
    }
    QString saveFileName(QWidget*, const QString&, const QString&) override
    {
        log << QStringLiteral("save");
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString openImageFile(QWidget*, const QString&) override
    {
        log << QStringLiteral("open");
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
};

}  // namespace recovery::ui
