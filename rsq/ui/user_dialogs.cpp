// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/user_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace recovery::ui {

namespace {

// The width a title needs in a window's title bar: window managers draw it in a
// bold face between the window's icon and its buttons, and shorten a title that
// does not fit ("Quills… mo 4.5"). The icon and the three buttons take about two
// lines' height of width each.
int TitleBarWidth(const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 4 * 2 * metrics.height();
}

// Shows a box at least as wide as its title needs. Qt sizes a box by its text and
// leaves the title only a little room, so a short message got a box too narrow
// for the program's name above it. The room is a spacer under the box's content,
// added last, as the box rebuilds its layout whenever its text or buttons change.
int ExecWideEnough(QMessageBox& box)
{
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box.exec();
}

}  // namespace

void WidgetDialogs::error(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    ExecWideEnough(box);
}

void WidgetDialogs::inform(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    ExecWideEnough(box);
}

bool WidgetDialogs::askYesNo(QWidget* parent, const QString& title, const QString& text, bool critical)
{
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return ExecWideEnough(box) == QMessageBox::Yes;
}

bool WidgetDialogs::askOkCancel(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    return ExecWideEnough(box) == QMessageBox::Ok;
}

QString WidgetDialogs::saveFileName(QWidget* parent, const QString& title, const QString& proposedName)
{
    // The file dialog would refuse an existing file name; the name is only the
    // base of the numbered files, so overwriting is not asked about.
    return QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(proposedName), QString(), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString WidgetDialogs::openImageFile(QWidget* parent, const QString& title)
{
    return QFileDialog::getOpenFileName(
        parent, title, QDir::homePath(),
        QCoreApplication::translate("RSQ", "Schijfbeelden (*.img *.dd *.raw *.bin *.iso);;Alle bestanden (*)"));
}

}  // namespace recovery::ui
