// The view's drawing: the scene of panels, grid, start and metadata texts, line overlay,
// frames and selection outline, composed into an image that a paint copies to the screen.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include "tiltor/engine/line_list.h"
#include "tiltor/engine/pixel_index.h"
#include "tiltor/ui/tiltor_view.h"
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
    if (selectionState_ == kSelectionShown) InvertSelection(scene);
    scene_ = std::move(scene);
    return scene_;
}

const QImage& CTiltorView::PanelPicture(PanelSource source)
{
    PanelCache& cache = panelCache_[source];
    const QSize size(layout_.panelWidth, layout_.panelHeight);
    if (cache.generation == pictureGeneration_ && cache.size == size) return cache.image;
    WorkingImage& image = document_.session.image;
    if (source == kGraySource) PrepareGrayBits(image);
    const std::uint8_t* bits =
        (source == kPictureSource ? image.pictureBits
                                 : (source == kGraySource ? image.grayBits : image.previewBits))
            .data();
    // The buffers hold bottom-up rows of blue, green, red.
    const QImage raw(bits, image.width, image.height, image.stride, QImage::Format_BGR888);
    cache.image = raw.mirrored(false, true).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    cache.generation = pictureGeneration_;
    cache.size = size;
    return cache.image;
}

void CTiltorView::DrawPanels(QImage& scene)
{
    QPainter painter(&scene);
    if (document_.showCorrected) {
        painter.drawImage(layout_.firstPanel.left, layout_.firstPanel.top, PanelPicture(kPreviewSource));
        painter.drawImage(layout_.secondPanel.left, layout_.secondPanel.top, PanelPicture(document_.showLines ? kGraySource : kPictureSource));
    } else {
        painter.drawImage(layout_.firstPanel.left, layout_.firstPanel.top, PanelPicture(kPictureSource));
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

}  // namespace tiltor::ui
