// SPDX-License-Identifier: GPL-3.0-or-later
// The window of found pictures: offered once a search has ended, it shows a
// tile per file of the newest run with its name, size, state and preview (a
// clear "beschadigd" tile for a picture that cannot be decoded), opens a
// picture on a double click and the folder on its button.

#include "rsq/ui/gallery_window.h"

#include "clip_file.h"
#include "rsq/ui/rsq_ui.h"
#include "rsq_window_fixture.h"
#include "rsq_window_probe.h"
#include "scripted_dialogs.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace recovery::ui {

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A pale green picture of the given size, so that the only dark ink of its tile
// is the tile's text, and its pixels tell themselves from the grey of the text's edges.
bool WritePalePicture(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(170 + 50 * x / width, 250, 170 + 50 * y / height));
    return image.save(path, "JPEG", 90);
}

// The runs of pixel rows of a tile that hold dark ink: one per line of text.
int InkedLines(const QImage& tile)
{
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < tile.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < tile.width() && !ink; ++x) ink = qGray(tile.pixel(x, y)) < 110;
        if (ink && !inLine) ++lines;
        inLine = ink;
    }
    return lines;
}

// Pads bytes with zeros to the next multiple of 4 KiB, as a card stores files in clusters.
QByteArray Clustered(QByteArray bytes)
{
    bytes.append(QByteArray((4096 - bytes.size() % 4096) % 4096, '\0'));
    return bytes;
}

}  // namespace

class GalleryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tilesShowTheNewestRun();
    void everyTileShowsPreviewNameSizeAndState();
    void photosAndClipsOfTodayGetTheirTiles();

private:
    std::unique_ptr<RSQ_UI> window();
    bool runToEnd(RSQ_UI& w);

    QTemporaryDir dir_;
    QString card_;
    QByteArray pictures_[3];
    ScriptedDialogs dialogs_;
};

void GalleryWindowTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toLocal8Bit());
    // Camera pictures with an Exif preview, made by the tests' own tool.
    for (int k = 0; k < 3; ++k) {
        QString path = dir_.filePath(QStringLiteral("p%1.jpg").arg(k));
        QProcess make;
        make.start(QStringLiteral(RSQ_BIN_DIR "/rsq-sample-jpeg"),
                   {path, QStringLiteral("--seed"), QString::number(k + 3), QStringLiteral("--width"),
                    QString::number(640 + 64 * k), QStringLiteral("--height"), QStringLiteral("480")});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        pictures_[k] = ReadAll(path);
        QVERIFY(!pictures_[k].isEmpty());
    }
    // A card without a file system: two whole pictures, then one cut off by the
    // end of the card, which comes back incomplete and cannot be decoded.
    card_ = dir_.filePath(QStringLiteral("card.img"));
    QFile card(card_);
    QVERIFY(card.open(QIODevice::WriteOnly));
    card.write(QByteArray(8192, '\0'));
    card.write(Clustered(pictures_[0]));
    card.write(Clustered(pictures_[1]));
    card.write(pictures_[2].left(pictures_[2].size() * 2 / 3 / 4096 * 4096));
}

std::unique_ptr<RSQ_UI> GalleryWindowTest::window()
{
    return OpenRsqWindow(dialogs_, card_);
}

// Runs a search; the card has no FAT, so the question whether to search
// sector by sector is answered with OK.
bool GalleryWindowTest::runToEnd(RSQ_UI& w)
{
    dialogs_.answers.enqueue(true);
    return RunRsqWindowToEnd(w);
}

void GalleryWindowTest::tilesShowTheNewestRun()
{
    auto w = window();
    QVERIFY(w);
    RsqWindowProbe ui(*w);
    QCOMPARE(ui.mnuGallery()->text(), QStringLiteral("Gevonden foto's bekijken"));
    QVERIFY(!ui.mnuGallery()->isEnabled());  // nothing to show before a search

    const QString folder = dir_.filePath(QStringLiteral("found"));
    QVERIFY(QDir().mkpath(folder));
    ui.txtPath()->setText(folder + QStringLiteral("/kaart"));
    QVERIFY(runToEnd(*w));
    QVERIFY(ui.mnuGallery()->isEnabled());
    ui.mnuGallery()->trigger();
    fomGallery* gallery = w->galleryWindow();
    QVERIFY(gallery && gallery->isVisible());
    QSignalSpy done(gallery, &fomGallery::previewsDone);
    QVERIFY(done.count() == 1 || done.wait(60000));

    struct Expected {
        const char* name;
        recovery::FileState state;
        const char* stateText;
        TileLook look;
    };
    const Expected expected[] = {
        {"kaart1.jpg", recovery::FileState::Whole, "volledig", TileLook::Preview},
        {"kaart2.jpg", recovery::FileState::Whole, "volledig", TileLook::Preview},
        {"kaart3.jpg", recovery::FileState::Incomplete, "onvolledig", TileLook::Broken},
    };
    GalleryModel* model = gallery->model();
    QCOMPARE(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const Expected& e = expected[row];
        QModelIndex at = model->index(row);
        const QString path = folder + QLatin1Char('/') + QLatin1String(e.name);
        QCOMPARE(at.data(GalleryModel::PathRole).toString(), path);
        QCOMPARE(at.data(GalleryModel::StateRole).toInt(), static_cast<int>(e.state));
        QCOMPARE(at.data(GalleryModel::LookRole).toInt(), static_cast<int>(e.look));
        const QString text = at.data(Qt::DisplayRole).toString();
        QVERIFY2(text.startsWith(QLatin1String(e.name) + QLatin1Char('\n')), qPrintable(text));
        QVERIFY2(text.endsWith(QLatin1Char('\n') + QLatin1String(e.stateText)), qPrintable(text));
        const QPixmap shown = at.data(Qt::DecorationRole).value<QPixmap>();
        QVERIFY(!shown.isNull() && shown.width() <= 160 && shown.height() <= 160);
        if (e.look == TileLook::Preview) {
            // The picture's own Exif preview (160 × 120), not a grey tile.
            QCOMPARE(shown.size(), QSize(160, 120));
            QImage image = shown.toImage();
            QVERIFY(image.pixelColor(40, 40) != image.pixelColor(120, 80));
        }
    }
    QCOMPARE(gallery->lblSummary()->text().left(29), QStringLiteral("3 bestanden teruggevonden in "));

    // A double click opens the picture, the button its folder, in the desktop's programs.
    QStringList opened;
    gallery->openUrl = [&](const QString& url) {
        opened << url;
        return true;
    };
    QListView* list = gallery->lstPictures();
    QRect second = list->visualRect(model->index(1));
    QVERIFY(second.isValid());
    // As the desktop sends a double click: a click, then the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    gallery->cmdOpenFolder()->click();
    QCOMPARE(opened, (QStringList{QUrl::fromLocalFile(folder + QStringLiteral("/kaart2.jpg")).toString(),
                                  QUrl::fromLocalFile(folder).toString()}));

    // A second run: the window shows its files only, numbered on after the first run's.
    QVERIFY(runToEnd(*w));
    QVERIFY(!gallery->isVisible());
    ui.mnuGallery()->trigger();
    QVERIFY(gallery->isVisible());
    QSignalSpy doneAgain(gallery, &fomGallery::previewsDone);
    QVERIFY(doneAgain.count() == 1 || doneAgain.wait(60000));
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0).data(GalleryModel::PathRole).toString(), folder + QStringLiteral("/kaart4.jpg"));

    // A media check writes no pictures: the last search's stay offered.
    ui.mnuCheckMedia()->trigger();
    QSignalSpy checked(w.get(), &RSQ_UI::runFinished);
    ui.cmdStart()->click();
    QVERIFY(checked.count() == 1 || checked.wait(120000));
    QVERIFY(ui.mnuGallery()->isEnabled());
}

// Tiles of every shape show their preview and their lines whole. The list
// gives all tiles the size of one of them (its last): a last preview in 3:2 once
// cut the lines of the taller 4:3 and portrait tiles.
void GalleryWindowTest::everyTileShowsPreviewNameSizeAndState()
{
    struct Case {
        const char* name;
        int width, height;
        recovery::FileState state;
        QSize preview;
    };
    const Case cases[] = {
        {"kaart_IMG_0001.JPG", 1280, 960, recovery::FileState::Whole, {160, 120}},
        {"kaart_IMG_0002.JPG", 960, 1280, recovery::FileState::Reassembled, {120, 160}},
        {"kaart_PXL_20240229_174501123.NIGHT.ORIGINAL.jpg", 1280, 960, recovery::FileState::EndNotFound, {160, 120}},
        {"kaart_DSC_0004.JPG", 856, 1280, recovery::FileState::Unchecked, {107, 160}},
        {"kaart_DSC_0005.JPG", 1280, 856, recovery::FileState::Whole, {160, 107}},
    };
    const QString folder = dir_.filePath(QStringLiteral("shapes"));
    QVERIFY(QDir().mkpath(folder));
    std::vector<std::string> files;
    std::vector<recovery::FileState> states;
    for (const Case& c : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        QVERIFY(WritePalePicture(path, c.width, c.height));
        files.push_back(path.toStdString());
        states.push_back(c.state);
    }
    fomGallery gallery;
    gallery.openUrl = [](const QString&) { return true; };
    gallery.show();
    QSignalSpy done(&gallery, &fomGallery::previewsDone);
    gallery.showRun(folder, files, states);
    QVERIFY(done.count() == 1 || done.wait(60000));
    // Laid out again once the previews are in, as after the window is resized.
    gallery.resize(gallery.width() + 40, gallery.height());
    QListView* list = gallery.lstPictures();
    list->doItemsLayout();
    list->setCurrentIndex(QModelIndex());
    QCoreApplication::processEvents();
    const QImage shown = list->viewport()->grab().toImage();
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const Case& c = cases[row];
        const QModelIndex at = gallery.model()->index(row);
        QCOMPARE(at.data(GalleryModel::LookRole).toInt(), static_cast<int>(TileLook::Preview));
        QCOMPARE(at.data(Qt::DecorationRole).value<QPixmap>().size(), c.preview);
        const QRect rect = list->visualRect(at);
        QVERIFY2(shown.rect().contains(rect), c.name);
        QImage tile = shown.copy(rect);
        // Every line of the tile's text is drawn: name, size and state.
        const int lines = int(at.data(Qt::DisplayRole).toString().count(QLatin1Char('\n'))) + 1;
        QVERIFY2(InkedLines(tile) >= lines, c.name);
        // The preview stands whole in the tile, in its own shape.
        int greenRows = 0;
        for (int y = 0; y < tile.height(); ++y) {
            const QRgb p = tile.pixel(tile.width() / 2, y);
            greenRows += qGreen(p) - qRed(p) > 15 && qGreen(p) - qBlue(p) > 15;
        }
        QVERIFY2(std::abs(greenRows - c.preview.height()) <= 1,
                 qPrintable(QStringLiteral("%1: %2 rows of the preview").arg(QLatin1String(c.name)).arg(greenRows)));
    }
}

// A HEIC photo shows its preview, a clip a tile with its running time, a Canon
// raw the tile of a type without previews.
void GalleryWindowTest::photosAndClipsOfTodayGetTheirTiles()
{
    const QString folder = dir_.filePath(QStringLiteral("media"));
    QVERIFY(QDir().mkpath(folder));
    const QString heic = folder + QStringLiteral("/kaart_IMG_0001.HEIC");
    const QString raw = folder + QStringLiteral("/kaart_IMG_0002.CR3");
    QVERIFY(QFile::copy(QStringLiteral(RSQ_SOURCE_DIR "/tests/rsq/data/media/cheers_1440x960.heic"), heic));
    QVERIFY(QFile::copy(QStringLiteral(RSQ_SOURCE_DIR "/tests/rsq/data/media/Canon-R6-pruned.CR3"), raw));
    const QString clip = folder + QStringLiteral("/kaart_MVI_0003.MP4");
    QVERIFY(WriteClipFile(clip, 83));

    fomGallery gallery;
    gallery.openUrl = [](const QString&) { return true; };
    QSignalSpy done(&gallery, &fomGallery::previewsDone);
    gallery.showRun(folder, {heic.toStdString(), clip.toStdString(), raw.toStdString()},
                    std::vector<recovery::FileState>(3, recovery::FileState::Whole));
    QVERIFY(done.count() == 1 || done.wait(60000));
    const TileLook looks[] = {TileLook::Preview, TileLook::Clip, TileLook::NoPreview};
    for (int row = 0; row < 3; ++row) {
        const QModelIndex at = gallery.model()->index(row);
        QCOMPARE(at.data(GalleryModel::LookRole).toInt(), static_cast<int>(looks[row]));
        QVERIFY(!at.data(Qt::DecorationRole).value<QPixmap>().isNull());
    }
    QCOMPARE(gallery.model()->tile(0).preview.isEmpty(), false);
    QCOMPARE(gallery.model()->tile(1).preview, QByteArray("1:23"));
}

}  // namespace recovery::ui

QTEST_MAIN(recovery::ui::GalleryWindowTest)
#include "gallery_window_test.moc"
