// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window as the window tests open and run it: on a source of their own,
// with the program's files from the build tree, every question answered by the
// test's script and no browser or file manager started.

#include "rsq/ui/rsq_ui.h"
#include "rsq_window_probe.h"
#include "scripted_dialogs.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <memory>

namespace recovery::ui {

// The window, shown, or nothing when it did not load.
inline std::unique_ptr<RSQ_UI> OpenRsqWindow(ScriptedDialogs& dialogs, const QString& source,
                                             const QString& programFolder = QStringLiteral(RSQ_BIN_DIR))
{
    RsqUiSetup setup;
    setup.programFolder = programFolder;
    setup.splashMs = 0;
    setup.source = source;
    setup.listDevices = false;
    setup.dialogs = &dialogs;
    auto w = std::make_unique<RSQ_UI>(setup);
    w->openUrl = [](const QString&) { return true; };
    if (!w->Form_Load()) return nullptr;
    w->show();
    return w;
}

// Starts a run with the window's Start button and waits for its end.
inline bool RunRsqWindowToEnd(RSQ_UI& w)
{
    QSignalSpy ended(&w, &RSQ_UI::runFinished);
    RsqWindowProbe(w).cmdStart()->click();
    return ended.count() == 1 || ended.wait(120000);
}

}  // namespace recovery::ui
