// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the pictures of the documentation: the main window at start, after an automatic
// correction of a building, the question before an unsaved correction is dropped, the
// note about a damaged picture, the File menu with its keys, and every dialog, in one
// language. Under a window manager the main-window pictures include its frame. With a
// camera picture, also the metadata beside it scrolled to its last line (the lens).
//   tiltor_screenshots <output folder> <picture> <en|de> [camera picture]
#include "tiltor/ui/about_dialog.h"
#include "tiltor/ui/acknowledgments_dialog.h"
#include "tiltor/ui/adjust_dialog.h"
#include "tiltor/ui/application.h"
#include "tiltor/ui/language_dialog.h"
#include "tiltor/ui/main_window.h"
#include "tiltor/ui/messages.h"
#include "tiltor/ui/output_type_dialog.h"
#include "tiltor/ui/parameter_dialog.h"
#include "tiltor/ui/program_pictures.h"
#include "tiltor/ui/progress_dlg.h"
#include "tiltor/ui/save_button_dialog.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <cstdio>
#include <functional>

using namespace tiltor::ui;

namespace {

void Settle(int ms = 300)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void WaitForJob(CTiltorView& view)
{
    while (view.Busy()) Settle(50);
    Settle();
}

bool Save(QWidget& widget, const QDir& folder, const QString& name)
{
    widget.show();
    widget.raise();
    Settle();
    const bool ok = widget.grab().save(folder.filePath(name));
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(name));
    return ok;
}

// The screen around the window, with the frame a window manager drew around it and
// whatever stands over it.
bool SaveScreen(QWidget& window, const QDir& folder, const QString& name)
{
    window.raise();
    window.activateWindow();
    Settle(500);
    const QRect area = window.frameGeometry();
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const bool ok = shot.save(folder.filePath(name));
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(name));
    return ok;
}

// A camera picture's metadata beside it, scrolled down to its last line, the lens the
// lens database knows.
bool SaveMetadata(CMainFrame& frame, TiltorDocument& document, const QDir& folder, const QFileInfo& camera,
                  const QString& tag)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &frame) window->hide();
    }
    document.correctionUnsaved = false;
    QDir::setCurrent(camera.absolutePath());
    frame.View()->LoadAndShow(camera.fileName());
    WaitForJob(*frame.View());
    const QPoint inside = frame.View()->rect().center();
    QWheelEvent down(inside, frame.View()->mapToGlobal(inside), QPoint(), QPoint(0, -120 * 50), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(frame.View(), &down);
    Settle();
    return SaveScreen(frame, folder, QStringLiteral("tiltor-metadata-%1.png").arg(tag));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: tiltor_screenshots <folder> <picture> <en|de> [camera picture]\n");
        return 2;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Harnwick Freeware screenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("Tiltor"));
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The picture is opened by its bare name, so that the title bar shows no folder.
    const QFileInfo pictureFile(QString::fromLocal8Bit(argv[2]));
    QDir::setCurrent(pictureFile.absolutePath());
    const QString picture = pictureFile.fileName();
    const int language = QString::fromLatin1(argv[3]) == QLatin1String("de") ? kGerman : kEnglish;
    const QString tag = language == kGerman ? QStringLiteral("de") : QStringLiteral("en");
    ApplyQtTranslation(language);

    TiltorDocument document;
    document.setLanguage(language);
    document.picturePath = document.NoFileTitle();
    CMainFrame frame(document, language, 1);
    frame.resize(1200, 800);
    // At start the splash picture stands over the middle of the window for two seconds.
    frame.show();
    Settle();
    QPixmap start = frame.grab();
    {
        QPainter painter(&start);
        const QPixmap splash = SplashPicture();
        painter.drawPixmap(start.rect().center() - splash.rect().center(), splash);
    }
    bool ok = start.save(folder.filePath(QStringLiteral("tiltor-start-%1.png").arg(tag)));

    frame.View()->LoadAndShow(picture);
    WaitForJob(*frame.View());
    ok = Save(frame, folder, QStringLiteral("tiltor-loaded-%1.png").arg(tag)) && ok;
    frame.View()->OnAutomaticCorrection();
    // The progress window while the correction runs, once its bar has moved.
    for (int i = 0; i < 100 && frame.View()->Busy(); ++i) {
        const CProgressDlg* running = frame.View()->Jobs().Window();
        if (running && running->Position() > 0) break;
        Settle(5);
    }
    if (CProgressDlg* progress = frame.View()->Jobs().Window()) {
        ok = progress->grab().save(folder.filePath(QStringLiteral("tiltor-progress-%1.png").arg(tag))) && ok;
    }
    WaitForJob(*frame.View());
    ok = Save(frame, folder, QStringLiteral("tiltor-corrected-%1.png").arg(tag)) && ok;

    // The File menu with its mnemonics and keys.
    QMenu* file = frame.menuBar()->actions().first()->menu();
    frame.menuBar()->setActiveAction(frame.menuBar()->actions().first());
    Settle();
    ok = SaveScreen(frame, folder, QStringLiteral("tiltor-menu-%1.png").arg(tag)) && ok;
    file->hide();
    Settle();

    // The question that comes when the window is closed with the correction unsaved.
    {
        QMessageBox question(&frame);
        PrepareSaveQuestion(question, language);
        question.open();
        Settle();
        ok = SaveScreen(frame, folder, QStringLiteral("tiltor-unsaved-%1.png").arg(tag)) && ok;
        question.done(QMessageBox::Cancel);
    }

    // A picture cut short: it loads, and the status bar says that part is missing.
    QTemporaryDir scratch;
    QFile whole(picture);
    if (scratch.isValid() && whole.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = whole.readAll();
        QFile part(scratch.filePath(QStringLiteral("cut-short.jpg")));
        if (part.open(QIODevice::WriteOnly)) {
            part.write(bytes.left(bytes.size() * 3 / 5));
            part.close();
            document.correctionUnsaved = false;
            QDir::setCurrent(scratch.path());
            frame.View()->LoadAndShow(QStringLiteral("cut-short.jpg"));
            WaitForJob(*frame.View());
            ok = SaveScreen(frame, folder, QStringLiteral("tiltor-damaged-%1.png").arg(tag)) && ok;
            QDir::setCurrent(pictureFile.absolutePath());
            frame.View()->LoadAndShow(picture);
            WaitForJob(*frame.View());
            frame.View()->OnAutomaticCorrection();
            WaitForJob(*frame.View());
        }
    }
    document.correctionUnsaved = false;

    const tiltor::TiltorSession& session = document.session;
    ParamDlg parameters(tiltor::ParameterDialogValues(session), language, &frame);
    ok = Save(parameters, folder, QStringLiteral("tiltor-parameter-%1.png").arg(tag)) && ok;
    AdjustDlg adjust(tiltor::AdjustStartPositions(session.correction), language, &frame);
    ok = Save(adjust, folder, QStringLiteral("tiltor-adjust-%1.png").arg(tag)) && ok;
    DarstDlg output(session.settings, language, &frame);
    ok = Save(output, folder, QStringLiteral("tiltor-output-%1.png").arg(tag)) && ok;
    SprachDlg languageDialog(language, &frame);
    ok = Save(languageDialog, folder, QStringLiteral("tiltor-language-%1.png").arg(tag)) && ok;
    SchaltflDlg button(1, language, &frame);
    ok = Save(button, folder, QStringLiteral("tiltor-savebutton-%1.png").arg(tag)) && ok;
    CAboutDlg about(language, &frame);
    ok = Save(about, folder, QStringLiteral("tiltor-about-%1.png").arg(tag)) && ok;
    Hinweise acknowledgments(language, &frame);
    ok = Save(acknowledgments, folder, QStringLiteral("tiltor-acknowledgments-%1.png").arg(tag)) && ok;
    if (argc == 5) ok = SaveMetadata(frame, document, folder, QFileInfo(QString::fromLocal8Bit(argv[4])), tag) && ok;
    document.correctionUnsaved = false;  // the window closes without asking
    return ok ? 0 : 1;
}
