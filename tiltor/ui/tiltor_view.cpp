#include "tiltor/ui/tiltor_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include "tiltor/engine/line_list.h"
#include "tiltor/engine/pixel_index.h"
#include "tiltor/ui/messages.h"
#include "tiltor/ui/ui_texts.h"

namespace tiltor::ui {
namespace {

void SetPixel(QImage& image, int x, int y, QRgb colour)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
}

QRgb PixelAt(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

void InvertPixel(QImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    QRgb& p = reinterpret_cast<QRgb*>(image.scanLine(y))[x];
    p = qRgb(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p));
}

}  // namespace

CTiltorView::CTiltorView(TiltorDocument& document, QWidget* parent)
    : QWidget(parent), document_(document), jobs_(new JobRunner(this, document.language()))
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &CTiltorView::ApplicationStateChanged);
}

// ----- drawing --------------------------------------------------------------------------------

const QImage& CTiltorView::Compose()
{
    const TiltorSession& session = document_.session;
    const WorkingImage& image = session.image;
    QImage scene(size(), QImage::Format_RGB32);
    scene.fill(kBackgroundColour);
    layout_ = session.pictureLoaded ? ComputePanelLayout(width(), height(), image.width, image.height) : PanelLayout{};
    if (layout_.visible) {
        DrawPanels(scene);
        if (session.settings.showGrid) DrawGrid(scene);
        if (!document_.showCorrected) DrawTexts(scene);
        if (document_.showLines) DrawLineOverlay(scene);
        DrawFrames(scene);
    }
    if (selectionState_ > 1) InvertSelection(scene);
    scene_ = std::move(scene);
    return scene_;
}

void CTiltorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (Busy()) {
        // The worker owns the picture now: show what was last drawn.
        painter.fillRect(rect(), kBackgroundColour);
        painter.drawImage(0, 0, scene_);
        return;
    }
    Compose();
    painter.drawImage(0, 0, scene_);
    CheckDeferredWork();
}

const QImage& CTiltorView::PanelPicture(int which)
{
    PanelCache& cache = panelCache_[which];
    const QSize size(layout_.panelWidth, layout_.panelHeight);
    if (cache.generation == generation_ && cache.size == size) return cache.image;
    WorkingImage& image = document_.session.image;
    if (which == 1) PrepareGrayBits(image);
    const std::uint8_t* bits =
        (which == 0 ? image.pictureBits : (which == 1 ? image.grayBits : image.previewBits)).data();
    // The buffers hold bottom-up rows of blue, green, red.
    const QImage raw(bits, image.width, image.height, image.stride, QImage::Format_BGR888);
    cache.image = raw.mirrored(false, true).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    cache.generation = generation_;
    cache.size = size;
    return cache.image;
}

void CTiltorView::DrawPanels(QImage& scene)
{
    QPainter painter(&scene);
    if (document_.showCorrected) {
        painter.drawImage(layout_.firstPanel.left, layout_.firstPanel.top, PanelPicture(2));
        painter.drawImage(layout_.secondPanel.left, layout_.secondPanel.top, PanelPicture(document_.showLines ? 1 : 0));
    } else {
        painter.drawImage(layout_.firstPanel.left, layout_.firstPanel.top, PanelPicture(0));
    }
}

void CTiltorView::DrawGrid(QImage& scene)
{
    const GridLines grid = ComputeGrid(layout_);
    auto invert = [&scene](int x, int y) {
        if (x < 0 || y < 0 || x >= scene.width() || y >= scene.height()) return;
        const QRgb p = PixelAt(scene, x, y);
        SetPixel(scene, x, y, qRgb(GridChannel(qRed(p)), GridChannel(qGreen(p)), GridChannel(qBlue(p))));
    };
    for (int x : grid.columns) {
        for (int y = grid.top; y <= grid.bottom; ++y) invert(x, y);
    }
    for (int y : grid.rows) {
        for (int x = grid.left; x <= grid.right; ++x) invert(x, y);
    }
}

void CTiltorView::DrawTexts(QImage& scene)
{
    const TiltorSession& session = document_.session;
    QPainter painter(&scene);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int h = metrics.height() + 3;
    const int c = std::max(1, metrics.averageCharWidth());
    const int x0 = layout_.secondPanel.left + 16;
    const int y0 = layout_.secondPanel.top + 16;
    const double panelWidth = layout_.zoom * session.image.width;
    auto drawLine = [&](int m, const QString& text, QColor colour) {
        const int y = y0 + m * h;
        if (y >= layout_.secondPanel.bottom - 30) return;
        painter.setPen(colour);
        painter.drawText(QPoint(x0, y + metrics.ascent()), text);
    };

    int metadataLine = 0;
    if (50.0 * c < panelWidth) {
        drawLine(0, QStringLiteral("--- Tiltor 2.6 ---"), Qt::black);
        drawLine(1, Text(Txt::StartLine1, language()), Qt::black);
        drawLine(2, Text(Txt::StartLine2, language()), Qt::black);
        drawLine(3, Text(Txt::StartLine3, language()), Qt::black);
        drawLine(5, Text(Txt::Signature, language()), kSignatureColour);
        metadataLine = 8;
    }
    const std::string& metadata = document_.source.exifInfoText;
    if (metadata.empty() || !(5.0 * c < panelWidth)) return;
    painter.setPen(kMetadataColour);
    const QStringList lines = QString::fromUtf8(metadata.data(), static_cast<qsizetype>(metadata.size()))
                                  .split(QLatin1Char('\n'));
    for (int m = 0; m < lines.size(); ++m) {
        const int y = y0 + (metadataLine + m) * h;
        if (y >= layout_.secondPanel.bottom - 30) break;
        const QString& line = lines[m];
        // One character at a time on the fixed grid, cut at the panel's width.
        for (int o = 0; o < line.size(); ++o) {
            if (!(static_cast<double>(c + 1) * (o + 1) < panelWidth)) break;
            painter.drawText(QPoint(x0 + o * c, y + metrics.ascent()), QString(line[o]));
        }
    }
}

void CTiltorView::DrawLine(QImage& scene, int record, QColor colour)
{
    const std::vector<std::int32_t>& list = document_.session.image.lineList;
    const PixelIndex a = list[record + LineRecord::kEnd1];
    const PixelIndex b = list[record + LineRecord::kEnd2];
    const ViewPoint p = LinePointOnScreen(PixelX(a), PixelY(a), layout_);
    const ViewPoint q = LinePointOnScreen(PixelX(b), PixelY(b), layout_);
    const QRgb rgb = colour.rgb();
    for (const ViewPoint& pixel : LinePixels(p, q)) SetPixel(scene, pixel.x, pixel.y, rgb);
}

void CTiltorView::DrawLineOverlay(QImage& scene)
{
    const WorkingImage& image = document_.session.image;
    ForEachLineRecord(image.lineList, image.lineListLength, [&](std::int32_t t) {
        const std::int32_t status = image.lineList[t + LineRecord::kStatus];
        if (status == 0) return;
        const QColor colour = status > 0 ? kUsableColour : (status == kExcluded ? kExcludedColour : kOtherLineColour);
        DrawLine(scene, t, colour);
    });
}

void CTiltorView::DrawFrames(QImage& scene)
{
    const QRgb frame = kFrameColour.rgb();
    auto box = [&](int left, int top, int right, int bottom) {
        for (int x = left; x <= right; ++x) {
            SetPixel(scene, x, top, frame);
            SetPixel(scene, x, bottom, frame);
        }
        for (int y = top; y <= bottom; ++y) {
            SetPixel(scene, left, y, frame);
            SetPixel(scene, right, y, frame);
        }
    };
    const int pw = layout_.panelWidth;
    const int ph = layout_.panelHeight;
    box(12, 12, pw + 13, ph + 13);
    const ViewRect& s = layout_.secondPanel;
    box(s.left - 1, s.top - 1, s.right, s.bottom);
}

void CTiltorView::InvertSelection(QImage& scene)
{
    // The outline covers left … right − 1 and top … bottom − 1; drawn twice it vanishes.
    const ViewRect r = Normalized(selectionRect_);
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    for (int x = r.left; x < r.right; ++x) {
        InvertPixel(scene, x, r.top);
        if (r.bottom - 1 != r.top) InvertPixel(scene, x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        InvertPixel(scene, r.left, y);
        if (r.right - 1 != r.left) InvertPixel(scene, r.right - 1, y);
    }
}

// ----- window events ----------------------------------------------------------------------------

void CTiltorView::resizeEvent(QResizeEvent* event)
{
    selectionState_ = 0;
    QWidget::resizeEvent(event);
}

void CTiltorView::ApplicationStateChanged(Qt::ApplicationState state)
{
    // Menus, dialogs, the button bar and the progress window move the focus inside the
    // program and keep the rectangle, so that saving and copying use what the user sees.
    // Only coming back from another program drops it.
    if (state != Qt::ApplicationActive) {
        // A file dialog of the desktop counts as another program to Qt; while one of our
        // own dialogs is open the user is still working in Tiltor.
        if (!QApplication::activeModalWidget()) applicationLeft_ = true;
        return;
    }
    if (!applicationLeft_) return;
    applicationLeft_ = false;
    if (selectionState_ >= 1) {
        selectionState_ = 0;
        update();
    }
}

bool CTiltorView::LineEditingPossible(QPoint p) const
{
    const ViewRect& s = layout_.secondPanel;
    return layout_.visible && document_.session.image.lineListLength != 0 && document_.showLines &&
           s.Width() > 20 && s.Height() > 20 && layout_.zoom > 0.0001 && p.x() >= s.left && p.x() <= s.right &&
           p.y() >= s.top && p.y() <= s.bottom;
}

bool CTiltorView::SelectionPossible(QPoint p) const
{
    const ViewRect& s = layout_.secondPanel;
    return layout_.visible && document_.session.correctionValid && s.Width() > 20 && s.Height() > 20 &&
           layout_.zoom > 0.0001 && p.x() > 12 && p.x() <= s.Width() + 13 && p.y() > 12 && p.y() <= s.Height() + 13;
}

bool CTiltorView::ColourAround(QPoint p, QColor colour) const
{
    const QRgb wanted = colour.rgb();
    for (int y = p.y() - 2; y <= p.y() + 2; ++y) {
        for (int x = p.x() - 2; x <= p.x() + 2; ++x) {
            if (x < 0 || y < 0 || x >= scene_.width() || y >= scene_.height()) continue;
            if ((PixelAt(scene_, x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) return true;
        }
    }
    return false;
}

void CTiltorView::EditLines(QPoint p, bool exclude)
{
    if (!LineEditingPossible(p) || !ColourAround(p, exclude ? kUsableColour : kExcludedColour)) return;
    WorkingImage& image = document_.session.image;
    const ViewPoint mouse{p.x(), p.y()};
    bool changed = false;
    ForEachLineRecord(image.lineList, image.lineListLength, [&](std::int32_t t) {
        std::int32_t& status = image.lineList[t + LineRecord::kStatus];
        if (exclude ? status <= 0 : status != kExcluded) return;
        const PixelIndex a = image.lineList[t + LineRecord::kEnd1];
        const PixelIndex b = image.lineList[t + LineRecord::kEnd2];
        if (!LineNearPoint(LinePointOnScreen(PixelX(a), PixelY(a), layout_),
                           LinePointOnScreen(PixelX(b), PixelY(b), layout_), mouse)) {
            return;
        }
        status = exclude ? kExcluded : kUsable;
        DrawLine(scene_, t, exclude ? kExcludedColour : kUsableColour);
        changed = true;
    });
    if (changed) update();
}

void CTiltorView::SelectionPress(QPoint p)
{
    if (!SelectionPossible(p)) return;
    selectionState_ = 1;
    selectionRect_ = {p.x(), p.y(), p.x(), p.y()};
    update();
}

void CTiltorView::SelectionMove(QPoint p, bool keepAspect)
{
    if (!SelectionPossible(p) || selectionState_ <= 0) return;
    selectionRect_.right = p.x();
    selectionRect_.bottom = p.y();
    if (keepAspect) {
        const WorkingImage& image = document_.session.image;
        KeepAspect(selectionRect_, image.width, image.height, layout_);
    }
    selectionState_ = 2;
    update();
}

void CTiltorView::SelectionRelease(QPoint p, bool otherButtonHeld, bool keepAspect)
{
    if (!SelectionPossible(p) || selectionState_ <= 0) return;
    if (otherButtonHeld) {
        selectionState_ = 1;
        selectionRect_ = {p.x(), p.y(), p.x(), p.y()};
    } else {
        SelectionMove(p, keepAspect);
    }
    selectionRect_ = Normalized(selectionRect_);
    update();
}

void CTiltorView::mousePressEvent(QMouseEvent* event)
{
    if (Busy()) return;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        EditLines(p, event->button() == Qt::LeftButton);
        SelectionPress(p);
    }
}

void CTiltorView::mouseMoveEvent(QMouseEvent* event)
{
    if (Busy()) return;
    const QPoint p = event->position().toPoint();
    const bool left = event->buttons() & Qt::LeftButton;
    const bool right = event->buttons() & Qt::RightButton;
    if (left && !right) {
        EditLines(p, true);
        SelectionMove(p, false);
    } else if (right && !left) {
        EditLines(p, false);
        SelectionMove(p, true);
    }
}

void CTiltorView::mouseReleaseEvent(QMouseEvent* event)
{
    if (Busy()) return;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        SelectionRelease(p, event->buttons() & Qt::RightButton, false);
    } else if (event->button() == Qt::RightButton) {
        SelectionRelease(p, event->buttons() & Qt::LeftButton, true);
    }
}

// ----- title and deferred work ------------------------------------------------------------------

void CTiltorView::SetTitle(const QString& path)
{
    document_.picturePath = path;
    UpdateTitle();
}

void CTiltorView::UpdateTitle()
{
    emit titleChanged(document_.session.pictureLoaded ? document_.picturePath : document_.NoFileTitle());
}

void CTiltorView::AfterEngineCommand()
{
    TiltorSession& session = document_.session;
    document_.UpdateDisplayFlags();
    if (session.selectionResetPending) {
        selectionState_ = 0;
        session.selectionResetPending = false;
    }
    ++generation_;
    UpdateTitle();
    update();
}

void CTiltorView::CheckDeferredWork()
{
    CommandLine& line = document_.commandLine;
    if (line.pendingLoad) {
        if (!deferredQueued_) {
            deferredQueued_ = true;
            QTimer::singleShot(0, this, &CTiltorView::StartDeferredLoad);
        }
        return;
    }
    if (line.mode == CommandLineMode::Automatic) {
        line.mode = CommandLineMode::Destination;
        QTimer::singleShot(0, this, &CTiltorView::RunCommandLineCorrection);
    } else if (line.mode == CommandLineMode::Manual) {
        line.mode = CommandLineMode::Destination;
    }
}

void CTiltorView::StartDeferredLoad()
{
    deferredQueued_ = false;
    if (!document_.commandLine.pendingLoad || Busy()) return;
    document_.commandLine.pendingLoad = false;
    LoadAndShow(document_.commandLine.picturePath);
}

void CTiltorView::RunCommandLineCorrection()
{
    // The unattended run saves and exits by itself; it never asks about unsaved work.
    OnAutomaticCorrection([this] {
        document_.correctionUnsaved = false;
        OnSaveAndExit();
    });
}

}  // namespace tiltor::ui
