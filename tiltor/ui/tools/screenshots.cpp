// Takes the pictures of the documentation: the main window at start, after an automatic
// correction of a building, and every dialog, in one language.
//   tiltor_screenshots <output folder> <picture> <en|de>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "tiltor/ui/application.h"
#include "tiltor/ui/dialogs.h"
#include "tiltor/ui/main_window.h"
#include "tiltor/ui/progress_dlg.h"
#include "tiltor/ui/program_pictures.h"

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

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: tiltor_screenshots <folder> <picture> <en|de>\n");
        return 2;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Harnwick Freeware screenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("Tiltor"));
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString picture = QString::fromLocal8Bit(argv[2]);
    const int language = QString::fromLatin1(argv[3]) == QLatin1String("de") ? kGerman : kEnglish;
    const QString tag = language == kGerman ? QStringLiteral("de") : QStringLiteral("en");
    ApplyQtTranslation(language);

    TiltorDocument document;
    document.settings().language = language;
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
    return ok ? 0 : 1;
}
