#include "rsq/ui/user_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

void WidgetDialogs::error(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::critical(parent, title, text);
}

void WidgetDialogs::inform(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text);
}

bool WidgetDialogs::askYesNo(QWidget* parent, const QString& title, const QString& text, bool critical)
{
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool WidgetDialogs::askOkCancel(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    return box.exec() == QMessageBox::Ok;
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
        QStringLiteral("Schijfbeelden (*.img *.dd *.raw *.bin *.iso);;Alle bestanden (*)"));
}
