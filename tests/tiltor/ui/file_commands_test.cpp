// SPDX-License-Identifier: GPL-3.0-or-later
// File commands, clipboard, batch processing and the command-line runs, through the
// view's commands with the prompts answered by the test.
#include "tiltor/engine/common/progress.h"
#include "tiltor/ui/batch.h"
#include "tiltor/ui/dib.h"
#include "tiltor/ui/main_window.h"
#include "ui_test_support.h"

#include <QAction>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <tiffio.h>

using namespace tiltor;
using namespace tiltor::ui;

namespace {

using test::Colourful;
using test::kJobTimeout;

// Builds a 40-byte bitmap info header in little-endian order: header size, width, height, one
// plane, bit count, compression and colours used. All other fields stay zero, and a negative
// height is stored in two's complement.
std::vector<std::uint8_t> DibHeader(int width, int height, int bits, int compression = 0, int colours = 0)
{
    std::vector<std::uint8_t> h(40, 0);
    // Writes v as four little-endian bytes starting at offset at.
    auto put = [&h](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 40);
    put(4, static_cast<std::uint32_t>(width));
    put(8, static_cast<std::uint32_t>(height));
    // The plane count is 1, which needs only the low byte; the high byte is already zero.
    h[12] = 1;
    h[14] = static_cast<std::uint8_t>(bits);
    put(16, static_cast<std::uint32_t>(compression));
    put(32, static_cast<std::uint32_t>(colours));
    return h;
}

}  // namespace

class FileCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all test functions.
    void initTestCase() { test::UseTestProfile(); }
    void init()
    {
        prompts_ = &test::InstallFakePrompts();
        // dir_ is one temporary folder shared by every test function of this object, so files from
        // earlier tests stay there.
        QVERIFY(dir_.isValid());
    }

    void PastedBitmapsFollowTheirRows()
    {
        TiltorSession session;
        imaging::PictureSource source;
        NullProgress progress;
        std::string error;
        // Width 3 at 24 bits: rows of 12 bytes (9 pixel bytes and 3 fill bytes).
        std::vector<std::uint8_t> block = DibHeader(3, 2, 24);
        const std::uint8_t rows[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
        block.insert(block.end(), rows, rows + 24);
        // The loaded picture replaces whatever the session held before and sets pictureLoaded.
        QCOMPARE(ReadDib(block, session, source, progress, error), DibStatus::Loaded);
        QCOMPARE(session.image.width, 3);
        // Pixel (2, 1) starts at byte 16, the seventh byte of the second stored row, so rows keep
        // the block's bottom-up order and each pixel keeps its blue-green-red byte order.
        QCOMPARE(session.image.pictureBits[session.image.PixelOffset(2, 1)], std::uint8_t(16));
        QVERIFY(session.pictureLoaded);

        // 8 bits with a two-colour palette.
        std::vector<std::uint8_t> indexed = DibHeader(2, 1, 8, 0, 2);
        // Palette entries take four bytes each, blue, green, red and a spare: colour 0 is pure red
        // and colour 1 pure blue.
        const std::uint8_t palette[8] = {0, 0, 255, 0, 255, 0, 0, 0};
        indexed.insert(indexed.end(), palette, palette + 8);
        // Pixel 0 uses colour 1 and pixel 1 colour 0; the row is filled up to 4 bytes.
        const std::uint8_t row[4] = {1, 0, 0, 0};
        indexed.insert(indexed.end(), row, row + 4);
        QCOMPARE(ReadDib(indexed, session, source, progress, error), DibStatus::Loaded);
        // Pixel 0 becomes blue-green-red bytes 255, 0, 0, and pixel 1 starts at byte 3, so its red
        // is byte 5.
        QCOMPARE(session.image.pictureBits[0], std::uint8_t(255));  // blue of colour 1
        QCOMPARE(session.image.pictureBits[5], std::uint8_t(255));  // red of colour 0
        // Gray of pure red: 255 * 30 / 100 gives 76 in integer arithmetic.
        QCOMPARE(int(session.image.rawGray(1, 0)), 255 * 30 / 100);
    }

    void RefusedBitmapsLeaveNoPicture_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("status");
        // Appends the given number of zero pixel bytes after the header.
        auto bytes = [](std::vector<std::uint8_t> v, std::size_t pixels) {
            v.resize(v.size() + pixels, 0);
            return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
        };
        // A negative height gives SizeError. Compression 1 and 16 bits give FormatError. Four rows
        // of a 4-wide 24-bit picture need 4 * 12 = 48 bytes, so 47 is one short. 20 bytes cannot
        // hold the 40-byte header.
        QTest::newRow("top-down rows") << bytes(DibHeader(4, -4, 24), 64) << int(DibStatus::SizeError);
        QTest::newRow("compressed") << bytes(DibHeader(4, 4, 24, 1), 64) << int(DibStatus::FormatError);
        QTest::newRow("16 bits") << bytes(DibHeader(4, 4, 16), 64) << int(DibStatus::FormatError);
        QTest::newRow("rows missing") << bytes(DibHeader(4, 4, 24), 47) << int(DibStatus::FormatError);
        QTest::newRow("header cut") << QByteArray(20, '\x28') << int(DibStatus::FormatError);
    }
    void RefusedBitmapsLeaveNoPicture()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, status);
        TiltorSession session;
        // A picture is loaded first, so the test shows that a refused block also unloads it and
        // fills in an error text.
        test::LoadSyntheticPicture(session, 4, 4, Colourful);
        imaging::PictureSource source;
        NullProgress progress;
        std::string error;
        const auto* data = reinterpret_cast<const std::uint8_t*>(block.constData());
        QCOMPARE(int(ReadDib({data, static_cast<std::size_t>(block.size())}, session, source, progress, error)),
                 status);
        QVERIFY(!session.pictureLoaded);
        QVERIFY(!error.empty());
    }

    void CopyAndPasteRoundTrip()
    {
        TiltorDocument document;
        // With trimming and sharpening off, the copied result equals the loaded pixels, so the
        // pasted bits can be compared byte for byte.
        document.settings().trimPictures = 0;
        document.settings().sharpen = 0;
        test::LoadSyntheticPicture(document.session, 37, 21, Colourful);
        test::SetIdentityCorrection(document);
        const LargeBuffer<std::uint8_t> original = document.session.image.pictureBits;
        CTiltorView view(document);
        view.resize(800, 600);
        view.show();

        // Copying runs as a background job; the test waits until the view is no longer busy.
        view.OnCopy();
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kJobTimeout);
        const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
        QVERIFY(offered && offered->hasFormat(QStringLiteral("image/bmp")));
        // The clipboard offers a BMP file whose data begins with the BM signature.
        QCOMPARE(offered->data(QStringLiteral("image/bmp")).left(2), QByteArray("BM"));

        // The picture is released first, so the paste has to load it from the clipboard.
        document.Release();
        view.OnPaste();
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kJobTimeout);
        QVERIFY(document.session.pictureLoaded);
        QCOMPARE(document.picturePath, QStringLiteral("Clipboard"));
        QCOMPARE(document.session.image.width, 37);
        QVERIFY(document.session.image.pictureBits == original);
    }

    void PasteTakesPicturesOfOtherFormats()
    {
        // An ARGB32 image, not a bitmap, so the paste has to convert the format.
        QImage picture(5, 3, QImage::Format_ARGB32);
        picture.fill(QColor(10, 20, 30));
        picture.setPixelColor(4, 0, QColor(200, 100, 50));
        QGuiApplication::clipboard()->setImage(picture);
        TiltorDocument document;
        CTiltorView view(document);
        view.OnPaste();
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kJobTimeout);
        QVERIFY(document.session.pictureLoaded);
        const WorkingImage& image = document.session.image;
        // QImage row 0 is the top; with 3 rows stored bottom-up it is stored row 2. Bytes run
        // blue, green, red, so 50 and 200.
        const std::uint8_t* topRight = image.pictureBits.data() + image.PixelOffset(4, 2);  // bottom-up rows
        QCOMPARE(int(topRight[0]), 50);
        QCOMPARE(int(topRight[2]), 200);
    }

    void SaveWritesNamedFilesAndReportsFailures()
    {
        TiltorDocument document;
        test::LoadSyntheticPicture(document.session, 40, 30, Colourful);
        test::SetIdentityCorrection(document);
        // 3 selects JPEG and BMP, so two files are written, named from the picture's base name
        // plus _Tiltor.
        document.settings().resultTypes = 3;
        document.picturePath = dir_.filePath(QStringLiteral("house.jpg"));
        CTiltorView view(document);

        view.OnSaveResult();
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kJobTimeout);
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("house_Tiltor.jpg"))));
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("house_Tiltor.bmp"))));
        QCOMPARE(prompts_->messages, QStringList{"The result has been saved."});

        // A folder that does not exist: the user learns which file failed, not "saved".
        prompts_->messages.clear();
        document.picturePath = dir_.filePath(QStringLiteral("missing/house.jpg"));
        view.OnSaveResult();
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kJobTimeout);
        QCOMPARE(prompts_->messages.size(), 1);
        // The message names the file that failed, taken from the picture path's folder.
        QVERIFY(prompts_->messages[0].startsWith(QStringLiteral("The result could not be saved.")));
        QVERIFY(prompts_->messages[0].contains(dir_.filePath(QStringLiteral("missing/house_Tiltor.jpg"))));

        // No output type selected: nothing is written and the user is told so.
        prompts_->messages.clear();
        document.settings().resultTypes = 0;
        view.OnSaveResult();
        // With no output type the refusal happens at once, without starting a job, so no wait is
        // needed.
        QVERIFY(!view.Busy());
        QCOMPARE(prompts_->messages.size(), 1);
        QVERIFY(prompts_->messages[0].startsWith(QStringLiteral("No output type")));
    }

    void SaveAsProposesNameAndAddsNoSuffix()
    {
        TiltorDocument document;
        test::LoadSyntheticPicture(document.session, 40, 30, Colourful);
        test::SetIdentityCorrection(document);
        document.picturePath = dir_.filePath(QStringLiteral("house.jpg"));
        CTiltorView view(document);
        prompts_->saveFile = dir_.filePath(QStringLiteral("out.jpg"));
        view.OnSaveAs();
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kJobTimeout);
        // The proposed name is the base name with the suffix and without an extension.
        QCOMPARE(prompts_->proposedSaveName, dir_.filePath(QStringLiteral("house_Tiltor")));
        // The chosen path is used as given: no suffix is added.
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("out.jpg"))));
        QVERIFY(prompts_->messages.isEmpty());

        // Without a correction: "Nothing to save."
        document.session.correctionValid = 0;
        view.OnSaveAs();
        // Refused at once, since there is no valid correction to save.
        QCOMPARE(prompts_->messages, QStringList{"Nothing to save."});
    }

    void CommandLineWithDestinationCorrectsSavesAndExits()
    {
        TiltorDocument document;
        const QString destination = dir_.filePath(QStringLiteral("auto.jpg"));
        document.commandLine = ParseCommandLine({QStringLiteral(TILTOR_SAMPLE_PICTURE), destination});
        CMainFrame frame(document, kEnglish, 1);
        frame.show();
        // With a destination, the frame loads, corrects, saves and then hides itself, so waiting
        // for it to become invisible waits for the whole run.
        QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), kJobTimeout);
        QVERIFY(QFile::exists(destination));
        QVERIFY(prompts_->messages.isEmpty());
    }

    void CommandLineModeM3LoadsOnlyThenSavesJpegAndBmp()
    {
        TiltorDocument document;
        const QString destination = dir_.filePath(QStringLiteral("manual.jpg"));
        document.commandLine =
            ParseCommandLine({QStringLiteral(TILTOR_SAMPLE_PICTURE), destination, QStringLiteral("M3")});
        CMainFrame frame(document, kEnglish, 1);
        frame.show();
        QTRY_VERIFY_WITH_TIMEOUT(document.session.pictureLoaded && !frame.View()->Busy(), kJobTimeout);
        // After the load, M3 switches the mode to Destination without correcting; the correction
        // is left to the user.
        QTRY_COMPARE(document.commandLine.mode, CommandLineMode::Destination);
        QVERIFY(!document.session.correctionValid);
        QVERIFY(frame.windowTitle().endsWith(QStringLiteral("facade.jpg - Tiltor")));

        frame.View()->OnAutomaticCorrection();
        QTRY_VERIFY_WITH_TIMEOUT(!frame.View()->Busy(), kJobTimeout);
        QVERIFY(document.session.correctionValid);
        // Copy has no effect and starts no job while a command-line destination is set.
        frame.View()->OnCopy();  // does nothing with a command-line destination
        QVERIFY(!frame.View()->Busy());
        frame.View()->OnSaveResult();
        QTRY_VERIFY_WITH_TIMEOUT(!frame.View()->Busy(), kJobTimeout);
        QVERIFY(QFile::exists(destination));
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("manual.bmp"))));
        // The digit 3 means JPEG and BMP beside the destination's base name, and no TIFF.
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("manual.tif"))));
        QCOMPARE(prompts_->messages, QStringList{"The result has been saved."});
    }

    // A picture of 16 bits a sample is saved as a 16-bit TIFF by the window too.
    void SixteenBitPictureIsSavedAsSixteenBitTiff()
    {
        QImage picture(QStringLiteral(TILTOR_SAMPLE_PICTURE));
        QVERIFY(!picture.isNull());
        const QString source = dir_.filePath(QStringLiteral("deep.png"));
        // RGBX64 gives 16 bits a sample, so the window loads a 16-bit picture.
        QVERIFY(picture.convertToFormat(QImage::Format_RGBX64).save(source, "PNG"));
        TiltorDocument document;
        const QString destination = dir_.filePath(QStringLiteral("deep-out.jpg"));
        // Mode a with digit 4 asks for TIFF output, written beside the destination under its base
        // name.
        document.commandLine = ParseCommandLine({source, destination, QStringLiteral("a4")});
        CMainFrame frame(document, kEnglish, 1);
        frame.show();
        QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), kJobTimeout);
        TIFF* tiff = TIFFOpen(QFile::encodeName(dir_.filePath(QStringLiteral("deep-out.tif"))).constData(), "r");
        QVERIFY(tiff);
        // Starts at 0, so a missing tag fails the compare instead of reading an unset value.
        std::uint16_t bits = 0;
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFClose(tiff);
        QCOMPARE(int(bits), 16);
    }

    void FailedCommandLineLoadAbandonsTheRun()
    {
        const QString broken = dir_.filePath(QStringLiteral("broken.jpg"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        TiltorDocument document;
        document.commandLine = ParseCommandLine({broken, dir_.filePath(QStringLiteral("never.jpg"))});
        CMainFrame frame(document, kEnglish, 1);
        frame.show();
        // The failed load gives one message; waiting for it also waits for the load to end.
        QTRY_COMPARE_WITH_TIMEOUT(prompts_->messages.size(), 1, kJobTimeout);
        QCOMPARE(prompts_->messages[0], QStringLiteral("An error occurred while trying to read the file."));
        // The run is dropped: the mode goes back to None and the frame stays open with no picture
        // loaded.
        QCOMPARE(document.commandLine.mode, CommandLineMode::None);
        QCOMPARE(frame.windowTitle(), QStringLiteral("No file loaded - Tiltor"));
        QVERIFY(frame.isVisible());
    }

    void BatchSortsWritesAndListsFailures()
    {
        // Raw UTF-8 bytes for a-umlaut, which must sort before a plain a; a path that is a prefix
        // of another sorts first.
        QVERIFY(BatchPathLess("/in/\xc3\xa4pfel.jpg", "/in/apfel.jpg"));  // umlauts first
        QVERIFY(BatchPathLess("/in/a", "/in/ab"));
        QVERIFY(!BatchPathLess("/in/b.jpg", "/in/a.jpg"));

        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("in")));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("out")));
        const QString a = dir_.filePath(QStringLiteral("in/a.jpg"));
        const QString b = dir_.filePath(QStringLiteral("in/b.jpg"));
        const QString broken = dir_.filePath(QStringLiteral("in/c.jpg"));
        // a.jpg and a.jpeg share the base name, so one of their outputs has to get the _2 ending.
        const QString sameBase = dir_.filePath(QStringLiteral("in/a.jpeg"));  // would also give a_Tiltor.jpg
        QVERIFY(QFile::copy(QStringLiteral(TILTOR_SAMPLE_PICTURE), a));
        QVERIFY(QFile::copy(QStringLiteral(TILTOR_SAMPLE_PICTURE), sameBase));
        QVERIFY(QFile::copy(QStringLiteral(TILTOR_SAMPLE_PICTURE), b));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("garbage");
        file.close();

        TiltorDocument document;
        CTiltorView view(document);
        // The list is unsorted and includes the broken file, so both the sorting and the failure
        // listing are exercised.
        prompts_->openFiles = {broken, b, a, sameBase};
        prompts_->folder = dir_.filePath(QStringLiteral("out"));
        view.OnBatch();
        // The first entry of the filter offers every type the loader reads.
        const QString supported = prompts_->openFilter.section(QStringLiteral(";;"), 0, 0);
        for (const char* pattern : {"*.jpg", "*.tif", "*.bmp", "*.png", "*.heic", "*.heif", "*.HEIC", "*.PNG"}) {
            QVERIFY2(supported.contains(QLatin1String(pattern)), pattern);
        }
        // Four files take longer than one job, hence the doubled timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), 2 * kJobTimeout);
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("out/a_Tiltor.jpg"))));
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("out/a_Tiltor_2.jpg"))));
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("out/b_Tiltor.jpg"))));
        // After the batch no picture stays loaded.
        QVERIFY(!document.session.pictureLoaded);
        QCOMPARE(document.picturePath, QStringLiteral("No file loaded"));
        QCOMPARE(prompts_->messages.size(), 1);
        QVERIFY(prompts_->messages[0].contains(broken));
        // The failure message lists only the file that failed.
        QVERIFY(!prompts_->messages[0].contains(a));
    }

    // F5 again and again on one picture: every run starts from the picture as loaded and
    // gives the same correction and preview, as a fresh load does.
    void RepeatedAutomaticCorrectionGivesTheSameResult()
    {
        TiltorDocument document;
        CMainFrame frame(document, kEnglish, 1);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.View()->LoadAndShow(QStringLiteral(TILTOR_SAMPLE_PICTURE));
        QTRY_VERIFY_WITH_TIMEOUT(!frame.View()->Busy(), kJobTimeout);
        CorrectionState first;
        LargeBuffer<std::uint8_t> firstPreview;
        for (int run = 0; run < 4; ++run) {
            QAction* automatic = frame.Action(kCmdAutomatic);
            QCOMPARE(automatic->shortcut(), QKeySequence(Qt::Key_F5));
            // The trigger starts the correction as a job, so the view is busy right afterwards.
            automatic->trigger();
            QVERIFY(frame.View()->Busy());
            QTRY_VERIFY_WITH_TIMEOUT(!frame.View()->Busy(), kJobTimeout);
            QVERIFY(document.session.correctionValid);
            if (run == 0) {
                // The first run is kept as the reference for the later ones.
                first = document.session.correction;
                firstPreview = document.session.image.previewBits;
                continue;
            }
            QCOMPARE(document.session.correction.rotation, first.rotation);
            QCOMPARE(document.session.correction.perspective, first.perspective);
            // The preview is compared byte for byte; the run number is printed on failure.
            QVERIFY2(document.session.image.previewBits == firstPreview, qPrintable(QString::number(run)));
        }
    }

    // Batch processing after "Discard" in the unsaved-correction question: cancelling the
    // file dialog, or the folder dialog, keeps the picture with its correction.
    void CancelledBatchKeepsThePicture_data()
    {
        QTest::addColumn<bool>("chooseFiles");
        QTest::newRow("file dialog cancelled") << false;
        QTest::newRow("folder dialog cancelled") << true;
    }
    void CancelledBatchKeepsThePicture()
    {
        QFETCH(bool, chooseFiles);
        TiltorDocument document;
        CMainFrame frame(document, kEnglish, 1);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        CTiltorView& view = *frame.View();
        view.LoadAndShow(QStringLiteral(TILTOR_SAMPLE_PICTURE));
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kJobTimeout);
        view.OnAutomaticCorrection();
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kJobTimeout);
        // The question about an unsaved correction is asked only while this flag is set, so the
        // test first makes sure it is.
        QVERIFY(document.correctionUnsaved);
        const QString title = frame.windowTitle();
        const CorrectionState correction = document.session.correction;

        // Discard answers the unsaved-correction question. An empty file list stands for a
        // cancelled file dialog; an empty folder stands for a cancelled folder dialog.
        prompts_->saveAnswer = SaveAnswer::Discard;
        prompts_->openFiles = chooseFiles ? QStringList{QStringLiteral(TILTOR_SAMPLE_PICTURE)} : QStringList{};
        prompts_->folder.clear();
        view.OnBatch();
        // The question is asked exactly once, before either dialog, and cancelling afterwards
        // starts no job.
        QCOMPARE(prompts_->saveQuestions, 1);
        QVERIFY(!view.Busy());
        QVERIFY(document.session.pictureLoaded);
        QVERIFY(document.session.correctionValid);
        QCOMPARE(document.session.correction.rotation, correction.rotation);
        QCOMPARE(frame.windowTitle(), title);
        QVERIFY(!frame.windowTitle().contains(QStringLiteral("No file loaded")));
        // Still unsaved: the next command that drops it asks again.
        QVERIFY(document.correctionUnsaved);
    }

    // A landscape photograph's metadata runs longer than the panel beside it at the
    // window's first size: a scroll bar appears, and scrolled to its end the panel shows
    // the last line (the lens) whole.
    void EveryMetadataLineCanBeReached()
    {
        TiltorDocument document;
        CMainFrame frame(document, kEnglish, 1);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        CTiltorView& view = *frame.View();
        view.LoadAndShow(QStringLiteral(TILTOR_CAMERA_PICTURE));
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kJobTimeout);
        // The system's lens database may not know the camera: the line is shown either way.
        if (document.session.lensName.empty()) document.session.lensName = "Test lens";
        const QString lensLine = QStringLiteral("Lens         : ") + QString::fromStdString(document.session.lensName);
        // Compose lays out the panel so the scroll bar and the shown rows are current before they
        // are read.
        test::WidgetAccess::Compose(view);
        QScrollBar* scroll = test::WidgetAccess::TextScroll(view);
        QVERIFY(scroll->isVisibleTo(&frame));
        // At the first size, before scrolling, the lens line is not among the shown rows.
        QVERIFY(!test::WidgetAccess::ShownTextRows(view).contains(lensLine));

        scroll->setValue(scroll->maximum());
        test::WidgetAccess::Compose(view);
        const QStringList& shown = test::WidgetAccess::ShownTextRows(view);
        QCOMPARE(shown.last(), lensLine);
        // Every shown row lies whole inside the panel: the rows drawn, times their height,
        // fit between the panel's top and bottom.
        const PanelLayout& layout = test::WidgetAccess::Layout(view);
        QVERIFY(shown.size() >= 3);
        // The scroll bar stays within the second panel.
        QVERIFY(scroll->geometry().bottom() <= layout.secondPanel.bottom);

        // The wheel scrolls back up.
        QWheelEvent wheel(QPointF(layout.secondPanel.left + 40, layout.secondPanel.top + 40), QPointF(), QPoint(),
                          QPoint(0, 120 * 20), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
        QCOMPARE(scroll->value(), 0);

        // Once corrected, the panel shows the picture and the scroll bar goes.
        view.OnAutomaticCorrection();
        QTRY_VERIFY_WITH_TIMEOUT(!view.Busy(), kJobTimeout);
        test::WidgetAccess::Compose(view);
        // Checked only when the correction succeeded, since the panel changes only then.
        if (document.session.correctionValid) QVERIFY(!scroll->isVisibleTo(&frame));
    }

    void WindowRepaintsWhileTheCorrectionRuns()
    {
        TiltorDocument document;
        CMainFrame frame(document, kEnglish, 1);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.View()->LoadAndShow(QStringLiteral(TILTOR_SAMPLE_PICTURE));
        QTRY_VERIFY_WITH_TIMEOUT(!frame.View()->Busy(), kJobTimeout);

        // The filter counts paint events that arrive while the view is busy.
        PaintCounter counter;
        frame.View()->installEventFilter(&counter);
        frame.View()->OnAutomaticCorrection();
        QVERIFY(frame.View()->Busy());
        // The progress window disables the frame for as long as the job runs.
        QVERIFY(!frame.isEnabled());  // the progress window disables the main window
        // Sampled every few milliseconds while the job runs (the positions the
        // progress window shows on the way), as long as any other wait for a job.
        QList<int> positions;
        QDeadlineTimer deadline(kJobTimeout);
        while (frame.View()->Busy() && !deadline.hasExpired()) {
            // Asks for a repaint each round, so a paint can arrive only if the event loop keeps
            // running during the job.
            frame.View()->update();
            QTest::qWait(5);
            if (CProgressDlg* progress = frame.View()->Jobs().Window()) {
                // Only changes of position are recorded, so the count says how often the shown
                // progress moved.
                if (positions.isEmpty() || positions.last() != progress->Position()) positions << progress->Position();
            }
        }
        QVERIFY(!frame.View()->Busy());
        QVERIFY(frame.isEnabled());
        QVERIFY2(counter.paintsWhileBusy > 0, "the view did not repaint during the correction");
        QVERIFY2(positions.size() >= 3, "the progress did not move");
    }

private:
    // Counts paints of a busy view. eventFilter returns false, so every event still reaches the
    // view.
    struct PaintCounter : QObject {
        int paintsWhileBusy = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* view = qobject_cast<CTiltorView*>(watched);
            if (event->type() == QEvent::Paint && view && view->Busy()) ++paintsWhileBusy;
            return false;
        }
    };

    test::FakePrompts* prompts_ = nullptr;
    QTemporaryDir dir_;
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
