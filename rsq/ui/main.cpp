// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed recovery program. An optional argument names a disk image or
// device to open first.

#include "rsq/ui/rsq_ui.h"
#include "rsq/ui/ui_language.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RSQ"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.phototools.rsq"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    recovery::ui::InstallLanguage(recovery::ui::DesktopLanguage());
    recovery::ui::RsqUiSetup setup;
    QStringList args = QApplication::arguments();
    if (args.size() > 1) setup.source = args.at(1);
    if (qEnvironmentVariableIsSet("RSQ_SPLASH_MS")) setup.splashMs = qEnvironmentVariableIntValue("RSQ_SPLASH_MS");
    recovery::ui::RSQ_UI window(setup);
    window.start();
    return QApplication::exec();
}
