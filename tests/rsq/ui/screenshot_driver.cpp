// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real window through its states and saves screenshots of the screen
// area of each window: picture search before, during and after a run (and the
// end-of-run line with five-digit counts), the found pictures in several shapes,
// today's photos and clips, the open list of picture types,
// the question when the window is closed during a run, a short message,
// media-check mode, copying a card into an image, options, the destination dialog, the help page, update,
// preparation, About and splash.
// Run under an X server (scripts/screenshots-rsq.sh uses xvfb-run).
//
//   rsq-ui-screenshots BIN_DIR CARD_IMAGE LONG_IMAGE OUT_DIR

#include "clip_file.h"
#include "local_http_server.h"
#include "rsq/ui/auxiliary_windows.h"
#include "rsq/ui/gallery_window.h"
#include "rsq/ui/image_copy_window.h"
#include "rsq/ui/options_window.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq/ui/ui_language.h"
#include "rsq/ui/update_window.h"
#include "rsq_window_probe.h"
#include "scripted_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <cstdio>
#include <functional>

namespace recovery::ui {

namespace {

QString g_out;

// A card whose reads fail in runs of eight sectors every 2 MiB, each failing read
// taking 40 ms, as a worn card's do.
class SlowlyFailingSource : public recovery::RawSource {
public:
    explicit SlowlyFailingSource(std::unique_ptr<recovery::RawSource> card) : card_(std::move(card)) {}
    ssize_t readAt(std::uint64_t offset, void* buf, std::size_t len) override
    {
        constexpr std::uint64_t kPeriod = 4096, kRun = 8, kFirst = 8192;
        for (std::uint64_t s = offset / 512; s * 512 < offset + len; ++s) {
            if (s >= kFirst && (s - kFirst) % kPeriod < kRun) {
                QThread::msleep(40);
                errno = EIO;
                return -1;
            }
        }
        return card_->readAt(offset, buf, len);
    }
    std::uint64_t sizeBytes() const override { return card_->sizeBytes(); }
    std::uint32_t sectorSize() const override { return card_->sectorSize(); }
    bool isBlockDevice() const override { return false; }
    dev_t deviceId() const override { return card_->deviceId(); }
    ino_t inode() const override { return card_->inode(); }

private:
    std::unique_ptr<recovery::RawSource> card_;
};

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

// The screen area of a window and a popup of it (an open list) together.
void shootArea(QWidget* w, QWidget* popup, const QString& name)
{
    QCoreApplication::processEvents();
    const QRect frame = w->windowHandle() ? w->windowHandle()->frameGeometry() : w->frameGeometry();
    const QRect area = (frame | popup->frameGeometry()) & w->screen()->geometry();
    QPixmap p = w->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    QString path = QDir(g_out).filePath(name);
    if (p.isNull() || !p.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// A picture of the given shape for the window of found pictures: sky, a
// building's front and its windows, with the shape written on it.
bool WriteShapedPicture(const QString& path, int width, int height, const QString& shape)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(120, 170, 230));
    sky.setColorAt(1, QColor(220, 235, 250));
    painter.fillRect(image.rect(), sky);
    const QRect front(width / 6, height / 4, width * 2 / 3, height * 3 / 4);
    painter.fillRect(front, QColor(196, 120, 80));
    for (int y = front.top() + height / 16; y < front.bottom() - height / 8; y += height / 8)
        for (int x = front.left() + width / 24; x < front.right() - width / 24; x += width / 8)
            painter.fillRect(x, y, width / 16, height / 14, QColor(60, 70, 90));
    QFont font = painter.font();
    font.setPixelSize(height / 6);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect().adjusted(0, 0, 0, -height / 20), Qt::AlignHCenter | Qt::AlignBottom, shape);
    painter.end();
    return image.save(path, "JPEG", 88);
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

}  // namespace recovery::ui

int main(int argc, char** argv)
{
    using namespace recovery::ui;
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (!InstallLanguage(DesktopLanguage())) std::fprintf(stderr, "a translation of the window or of Qt is missing\n");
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

    // The list of picture types, open.
    ui.cmbPicFormat()->showPopup();
    pause(400);
    if (QWidget* popup = ui.cmbPicFormat()->view()->window()) shootArea(&w, popup, QStringLiteral("rsq-types.png"));
    ui.cmbPicFormat()->hidePopup();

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
    // The same line as after a run on a large card: every count with five digits.
    const QString smallCounts = ui.lblEnds()->text();
    QString largeCounts = smallCounts;
    largeCounts.replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("12345"));
    ui.lblEnds()->setText(largeCounts);
    pause(300);
    shoot(&w, QStringLiteral("rsq-main-after-large-counts.png"));
    ui.lblEnds()->setText(smallCounts);

    // The run's pictures, offered in the function menu once the run has ended.
    ui.mnuGallery()->trigger();
    fomGallery* gallery = w.galleryWindow();
    bool previewsDone = false;
    QObject::connect(gallery, &fomGallery::previewsDone, [&] { previewsDone = true; });
    gallery->move(40, 40);
    waitUntil([&] { return previewsDone || !gallery->makingPreviews(); });
    pause(600);
    shoot(gallery, QStringLiteral("rsq-gallery.png"));

    // The run's 4:3 pictures among 3:2 and upright ones from other cameras, a
    // 3:2 one last (the list takes every tile's size from its last).
    const QString runFolder = work.filePath(QStringLiteral("herstel"));
    std::vector<std::string> mixed;
    std::vector<recovery::FileState> mixedStates;
    const QStringList runFiles = QDir(runFolder).entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
    struct Extra {
        const char* name;
        int width, height;
        const char* shape;
    } extras[] = {{"kaart_DSC_0101.JPG", 1200, 800, "3:2"},
                  {"kaart_IMG_0102.JPG", 750, 1000, "3:4"},
                  {"kaart_DSC_0103.JPG", 800, 1200, "2:3"},
                  {"kaart_DSC_0104.JPG", 1200, 800, "3:2"}};
    auto addExtra = [&](const Extra& e) {
        const QString path = QDir(runFolder).filePath(QLatin1String(e.name));
        WriteShapedPicture(path, e.width, e.height, QLatin1String(e.shape));
        mixed.push_back(path.toStdString());
    };
    for (int k = 0; k < runFiles.size(); ++k) {
        mixed.push_back(QDir(runFolder).filePath(runFiles[k]).toStdString());
        if (k < 3) addExtra(extras[k]);
    }
    addExtra(extras[3]);
    mixedStates.assign(mixed.size(), recovery::FileState::Whole);
    previewsDone = false;
    gallery->showRun(runFolder, mixed, mixedStates);
    waitUntil([&] { return previewsDone || !gallery->makingPreviews(); });
    pause(600);
    shoot(gallery, QStringLiteral("rsq-gallery-shapes.png"));

    // Today's photos and clips: HEIC, 10-bit HIF and AVIF previews, a clip with
    // its running time, and a Canon raw, which has no preview here.
    std::vector<std::string> media;
    for (const char* name : {"cheers_1440x960.heic", "Sony.HIF", "issue-649.avif", "Canon-R6-pruned.CR3"}) {
        const QString from = QStringLiteral(RSQ_SOURCE_DIR "/tests/rsq/data/media/") + QLatin1String(name);
        const QString to = QDir(runFolder).filePath(QStringLiteral("kaart_") + QLatin1String(name));
        QFile::remove(to);
        QFile::copy(from, to);
        media.push_back(to.toStdString());
    }
    const QString clip = QDir(runFolder).filePath(QStringLiteral("kaart_MVI_0001.MP4"));
    WriteClipFile(clip, 83);
    media.insert(media.begin() + 3, clip.toStdString());
    previewsDone = false;
    gallery->showRun(runFolder, media, std::vector<recovery::FileState>(media.size(), recovery::FileState::Whole));
    waitUntil([&] { return previewsDone || !gallery->makingPreviews(); });
    pause(600);
    shoot(gallery, QStringLiteral("rsq-gallery-media.png"));
    gallery->close();

    // A short message: the box is still wide enough for the program's name above it.
    showcase.real = true;
    shootWhenShown<QMessageBox>(QStringLiteral("rsq-message.png"),
                                [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    showcase.inform(&w, QString::fromStdString(w.texts.TitleText), QString::fromStdString(w.texts.updateDone));
    showcase.real = false;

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

    // A card whose reads fail in places, slowly: the line under the bar says how the
    // mapping of its unreadable areas goes.
    w.chooseSource(card);
    if (auto opened = recovery::OpenRawSource(card.toStdString()))
        w.RSQ.volume.Attach(std::make_unique<SlowlyFailingSource>(std::move(opened).value()), card.toStdString());
    ui.txtPath()->setText(work.filePath(QStringLiteral("herstel3/kaart")));
    dialogs.answers.enqueue(true);
    w.options()->optSector->setChecked(true);
    ended = false;
    ui.cmdStart()->click();
    waitUntil([&] { return !ui.lblEnds()->text().isEmpty() && ui.pgbStatus()->value() >= 40; });
    shoot(&w, QStringLiteral("rsq-main-mapping.png"));
    ui.cmdCancel()->click();
    waitUntil([&] { return ended; });

    // Copying the long card into an image file: the progress window on its way,
    // then stopped, and the stopped copy not searched; then gone on with.
    w.chooseSource(longImage);
    dialogs.answers.clear();
    dialogs.fileNames.enqueue(work.filePath(QStringLiteral("kaart.img")));
    shootWhenShown<ImageCopyWindow>(
        QStringLiteral("rsq-image-copy.png"), [](ImageCopyWindow* c) { c->findChild<QPushButton*>()->click(); }, 1200);
    ui.cmdMakeImage()->click();
    // The same image chosen again goes on where the copy stopped.
    dialogs.fileNames.enqueue(work.filePath(QStringLiteral("kaart.img")));
    shootWhenShown<ImageCopyWindow>(
        QStringLiteral("rsq-image-copy-resumed.png"), [](ImageCopyWindow* c) { c->findChild<QPushButton*>()->click(); },
        600);
    ui.cmdMakeImage()->click();
    QFile::remove(work.filePath(QStringLiteral("kaart.img")));
    QFile::remove(work.filePath(QStringLiteral("kaart.img.map")));
    w.chooseSource(card);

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
