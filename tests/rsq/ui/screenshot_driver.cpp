// Drives the real window through its states and saves screenshots of the screen
// area of each window: picture search before, during and after a run, the
// question when the window is closed during a run, media-check mode, options,
// the destination dialog, the help page, update, preparation, About and splash.
// Run under an X server (scripts/screenshots-rsq.sh uses xvfb-run).
//
//   rsq-ui-screenshots BIN_DIR CARD_IMAGE LONG_IMAGE OUT_DIR

#include "local_http_server.h"
#include "rsq/ui/auxiliary_windows.h"
#include "rsq/ui/gallery_window.h"
#include "rsq/ui/options_window.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq/ui/update_window.h"
#include "rsq_window_probe.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>

namespace {

QString g_out;

void waitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void shoot(QWidget* w, const QString& name)
{
    QCoreApplication::processEvents();
    // Under a window manager the frame arrives a little after the window: wait
    // for it (windows without a frame and bare X servers give up after a while).
    // The native window knows its frame at once; the widget learns of it only
    // when it moves.
    auto frame = [w] { return w->windowHandle() ? w->windowHandle()->frameGeometry() : w->frameGeometry(); };
    if (!(w->windowFlags() & Qt::FramelessWindowHint)) {
        QElapsedTimer t;
        t.start();
        while (frame() == w->geometry() && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        pause(100);
    }
    // The frame drawn by the window manager belongs to the picture; whatever
    // lies beyond the screen's edge cannot be grabbed.
    QRect area = frame() & w->screen()->geometry();
    QPixmap p = w->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (p.isNull()) p = w->grab();
    QString path = QDir(g_out).filePath(name);
    if (!p.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// The scripted answers, or the real boxes and dialogs while real is set.
class ShowcaseDialogs final : public UserDialogs {
public:
    ScriptedDialogs scripted;
    WidgetDialogs widgets;
    bool real = false;

    UserDialogs& use() { return real ? static_cast<UserDialogs&>(widgets) : scripted; }
    void error(QWidget* p, const QString& t, const QString& m) override { use().error(p, t, m); }
    void inform(QWidget* p, const QString& t, const QString& m) override { use().inform(p, t, m); }
    bool askYesNo(QWidget* p, const QString& t, const QString& m, bool c) override
    {
        return use().askYesNo(p, t, m, c);
    }
    bool askOkCancel(QWidget* p, const QString& t, const QString& m) override { return use().askOkCancel(p, t, m); }
    QString saveFileName(QWidget* p, const QString& t, const QString& n) override
    {
        return use().saveFileName(p, t, n);
    }
    QString openImageFile(QWidget* p, const QString& t) override { return use().openImageFile(p, t); }
};

// Shoots the first visible top-level widget of type T once it appears, then runs after.
template <class T>
void shootWhenShown(const QString& name, std::function<void(T*)> after, int delayMs = 400)
{
    auto* timer = new QTimer;
    timer->setInterval(30);
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                timer->stop();
                timer->deleteLater();
                QTimer::singleShot(delayMs, [=] {
                    shoot(t, name);
                    if (after) after(t);
                });
                return;
            }
        }
    });
    timer->start();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (!InstallDutchQtTranslation()) std::fprintf(stderr, "Qt's Dutch translation is missing\n");
    if (argc != 5) {
        std::fprintf(stderr, "usage: rsq-ui-screenshots BIN_DIR CARD_IMAGE LONG_IMAGE OUT_DIR\n");
        return 2;
    }
    QString bin = QString::fromLocal8Bit(argv[1]);
    QString card = QString::fromLocal8Bit(argv[2]);
    QString longImage = QString::fromLocal8Bit(argv[3]);
    g_out = QString::fromLocal8Bit(argv[4]);
    QDir().mkpath(g_out);
    QTemporaryDir work;
    qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("data")).toLocal8Bit());

    // An update server that takes its time, so that the update window can be seen.
    LocalHttpServer server;
    server.delayMs = 2500;
    server.routes["/update/update.xml"] = {200,
                                           "<update><formatlistversion>1</formatlistversion>"
                                           "<appversion>45</appversion></update>"};
    qputenv("RSQ_UPDATE_SERVER", server.url().toLocal8Bit());

    fomSplash splash;
    splash.move(100, 100);
    splash.show();
    pause(400);
    shoot(&splash, QStringLiteral("rsq-splash.png"));
    splash.close();

    ShowcaseDialogs showcase;
    ScriptedDialogs& dialogs = showcase.scripted;
    RsqUiSetup setup;
    setup.programFolder = bin;
    setup.splashMs = 0;
    setup.source = card;
    setup.dialogs = &showcase;
    RSQ_UI w(setup);
    RsqWindowProbe ui(w);
    w.connectionTest = [] { return true; };
    w.openUrl = [](const QString&) { return true; };
    if (!w.Form_Load()) return 1;
    w.show();
    pause(300);
    w.move(10, 10);  // placed once framed, so that the whole frame lies on the screen
    ui.txtPath()->setText(work.filePath(QStringLiteral("herstel/kaart")));
    dialogs.answers.enqueue(true);  // create the destination folder
    pause(600);
    shoot(&w, QStringLiteral("rsq-main-before.png"));

    shootWhenShown<fomOptions>(QStringLiteral("rsq-options.png"), [](fomOptions* o) { o->cmdSelect->click(); });
    ui.mnuOptions()->trigger();

    shootWhenShown<fomAbout>(QStringLiteral("rsq-about.png"), [](fomAbout* a) { a->accept(); });
    ui.mnuAbout()->trigger();

    // A whole fast run; the preparation window is shot while it cuts the files.
    shootWhenShown<fomConditioning>(QStringLiteral("rsq-preparation.png"), nullptr, 150);
    bool ended = false;
    QObject::connect(&w, &RSQ_UI::runFinished, [&] { ended = true; });
    ui.cmdStart()->click();
    waitUntil([&] { return ended; });
    pause(300);
    shoot(&w, QStringLiteral("rsq-main-after.png"));

    // The run's pictures, offered in the function menu once the run has ended.
    ui.mnuGallery()->trigger();
    fomGallery* gallery = w.galleryWindow();
    bool previewsDone = false;
    QObject::connect(gallery, &fomGallery::previewsDone, [&] { previewsDone = true; });
    gallery->move(40, 40);
    waitUntil([&] { return previewsDone || !gallery->makingPreviews(); });
    pause(600);
    shoot(gallery, QStringLiteral("rsq-gallery.png"));
    gallery->close();

    // A long intensive run, shot on its way and then stopped.
    w.chooseSource(longImage);
    ui.txtPath()->setText(work.filePath(QStringLiteral("herstel2/kaart")));
    dialogs.answers.enqueue(true);
    w.options()->optSector->setChecked(true);
    ended = false;
    ui.cmdStart()->click();
    waitUntil([&] { return ui.pgbStatus()->value() >= 35; });
    shoot(&w, QStringLiteral("rsq-main-running.png"));
    // Closing the window now asks first; No lets the run go on.
    showcase.real = true;
    shootWhenShown<QMessageBox>(QStringLiteral("rsq-close-question.png"),
                                [](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    w.close();
    showcase.real = false;
    ui.cmdCancel()->click();
    waitUntil([&] { return ended; });

    // Media check on the card.
    w.chooseSource(card);
    ui.mnuCheckMedia()->trigger();
    ended = false;
    ui.cmdStart()->click();
    waitUntil([&] { return ended; });
    pause(300);
    shoot(&w, QStringLiteral("rsq-main-mediacheck.png"));

    // The destination dialog, with Qt's Dutch texts, opened in a home folder
    // holding the two runs' folders.
    qputenv("HOME", work.path().toLocal8Bit());
    showcase.real = true;
    shootWhenShown<QFileDialog>(
        QStringLiteral("rsq-save-dialog.png"), [](QFileDialog* d) { d->reject(); }, 900);
    w.cmdBrowse_Click();
    showcase.real = false;

    // The help page in the program's own window, as on a desktop without a browser.
    w.openUrl = [](const QString&) { return false; };
    ui.mnuHelp()->trigger();
    pause(600);
    if (w.helpWindow()) {
        shoot(w.helpWindow(), QStringLiteral("rsq-help.png"));
        w.helpWindow()->close();
    }

    shootWhenShown<fomUpdate>(QStringLiteral("rsq-update.png"), nullptr, 800);
    ui.mnuUpdateFormatlist()->trigger();
    std::printf("messages:\n%s\n", qPrintable(dialogs.log.join(QLatin1Char('\n'))));
    return 0;
}
