// The view's drawing: the scene of panels, grid, start and metadata texts, line overlay,
// frames and selection outline, composed into an image that a paint copies to the screen.
#include "tiltor/engine/line_list.h"
#include "tiltor/engine/pixel_index.h"
#include "tiltor/ui/tiltor_view.h"
#include "tiltor/ui/ui_texts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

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
        (source == kPictureSource ? image.pictureBits : (source == kGraySource ? image.grayBits : image.previewBits))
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
        painter.drawImage(layout_.secondPanel.left, layout_.secondPanel.top,
                          PanelPicture(document_.showLines ? kGraySource : kPictureSource));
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
    const int lineHeight = metrics.height() + 3;
    const int charWidth = std::max(1, metrics.averageCharWidth());
    const int textLeft = layout_.secondPanel.left + 16;
    const int textTop = layout_.secondPanel.top + 16;
    // Text stops 30 pixels above the panel's bottom edge.
    const int textBottom = layout_.secondPanel.bottom - 30;
    const double panelWidth = layout_.zoom * session.image.width;
    auto drawLine = [&](int lineNumber, const QString& text, QColor colour) {
        const int y = textTop + lineNumber * lineHeight;
        if (y >= textBottom) return;
        painter.setPen(colour);
        painter.drawText(QPoint(textLeft, y + metrics.ascent()), text);
    };

    // The start texts need room for 50 characters; the metadata below them starts on
    // the ninth line, or on the first when the start texts did not fit.
    int metadataFirstLine = 0;
    if (50.0 * charWidth < panelWidth) {
        drawLine(0, QStringLiteral("--- Tiltor 2.6 ---"), Qt::black);
        drawLine(1, Text(Txt::StartLine1, language()), Qt::black);
        drawLine(2, Text(Txt::StartLine2, language()), Qt::black);
        drawLine(3, Text(Txt::StartLine3, language()), Qt::black);
        drawLine(5, Text(Txt::Signature, language()), kSignatureColour);
        metadataFirstLine = 8;
    }
    const std::string& metadata = document_.source.exifInfoText;
    if (metadata.empty() || !(5.0 * charWidth < panelWidth)) return;
    painter.setPen(kMetadataColour);
    QStringList lines =
        QString::fromUtf8(metadata.data(), static_cast<qsizetype>(metadata.size())).split(QLatin1Char('\n'));
    // The lens the lens database knows for the picture, in the metadata's own layout, after
    // its last line.
    const std::string& lens = document_.session.lensName;
    if (!lens.empty()) {
        qsizetype end = lines.size();
        while (end > 0 && lines[end - 1].isEmpty()) --end;
        lines.insert(end, QStringLiteral("Lens         : ") +
                              QString::fromUtf8(lens.data(), static_cast<qsizetype>(lens.size())));
    }
    for (int index = 0; index < lines.size(); ++index) {
        const int y = textTop + (metadataFirstLine + index) * lineHeight;
        if (y >= textBottom) break;
        const QString& line = lines[index];
        // One character at a time on the fixed grid, cut at the panel's width.
        for (int column = 0; column < line.size(); ++column) {
            if (!(static_cast<double>(charWidth + 1) * (column + 1) < panelWidth)) break;
            painter.drawText(QPoint(textLeft + column * charWidth, y + metrics.ascent()), QString(line[column]));
        }
    }
}

void CTiltorView::DrawLine(QImage& scene, const DetectedLine& line, QColor colour)
{
    const ViewPoint from = LinePointOnScreen(PixelX(line.end1), PixelY(line.end1), layout_);
    const ViewPoint to = LinePointOnScreen(PixelX(line.end2), PixelY(line.end2), layout_);
    const QRgb rgb = colour.rgb();
    for (const ViewPoint& pixel : LinePixels(from, to)) SetPixel(scene, pixel.x, pixel.y, rgb);
}

void CTiltorView::DrawLineOverlay(QImage& scene)
{
    for (const DetectedLine& line : document_.session.image.lineList.lines) {
        if (line.status == LineStatus::Rejected) continue;
        const QColor colour = line.status == LineStatus::Usable
                                  ? kUsableColour
                                  : (line.status == LineStatus::Excluded ? kExcludedColour : kOtherLineColour);
        DrawLine(scene, line, colour);
    }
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
    // Each frame lies one pixel outside its panel.
    box(12, 12, layout_.panelWidth + 13, layout_.panelHeight + 13);
    const ViewRect& second = layout_.secondPanel;
    box(second.left - 1, second.top - 1, second.right, second.bottom);
}

void CTiltorView::InvertSelection(QImage& scene)
{
    // The outline covers left … right − 1 and top … bottom − 1; drawn twice it vanishes.
    const ViewRect rect = Normalized(selectionRect_);
    if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1) return;
    for (int x = rect.left; x < rect.right; ++x) {
        InvertPixel(scene, x, rect.top);
        if (rect.bottom - 1 != rect.top) InvertPixel(scene, x, rect.bottom - 1);
    }
    for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
        InvertPixel(scene, rect.left, y);
        if (rect.right - 1 != rect.left) InvertPixel(scene, rect.right - 1, y);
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
