// SPDX-License-Identifier: GPL-3.0-or-later
// The view's drawing: the scene of panels, grid, start and metadata texts, line overlay,
// frames and selection outline, composed into an image that a paint copies to the screen.
#include "tiltor/engine/common/pixel_index.h"
#include "tiltor/engine/detection/line_list.h"
#include "tiltor/ui/tiltor_view.h"
#include "tiltor/ui/ui_texts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <vector>

namespace tiltor::ui {
namespace {

// Writes one 32-bit pixel and quietly skips coordinates outside the image; the image must use a
// 32-bit pixel format such as the RGB32 scene.
void SetPixel(QImage& image, int x, int y, QRgb colour)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
}

// No bounds check here: callers must pass coordinates that lie inside the image.
QRgb PixelAt(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

void InvertPixel(QImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    QRgb& p = reinterpret_cast<QRgb*>(image.scanLine(y))[x];
    // Each channel c becomes 255 − c and qRgb makes the pixel opaque, so inverting the same pixel
    // twice restores its colour.
    p = qRgb(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p));
}

}  // namespace

// Builds a new widget-sized scene on every call, layer over layer: background, panels, optional
// grid, start and metadata texts, optional line overlay, frames, and finally the inverted
// selection outline. The result is kept in scene_, which the paint copies and ColourAround reads.
const QImage& CTiltorView::Compose()
{
    const TiltorSession& session = document_.session;
    const WorkingImage& image = session.image;
    QImage scene(size(), QImage::Format_RGB32);
    scene.fill(kBackgroundColour);
    // Without a loaded picture the layout is default-constructed, and its visible flag alone
    // decides which branch below runs.
    layout_ = session.pictureLoaded ? ComputePanelLayout(width(), height(), image.width, image.height) : PanelLayout{};
    if (!layout_.visible) {
        textScroll_->hide();
        shownTextRows_.clear();
    } else {
        DrawPanels(scene);
        if (session.settings.showGrid) DrawGrid(scene);
        // Texts are drawn only in the uncorrected view, where DrawPanels leaves the second panel
        // empty; when they are not drawn, the scroll bar is hidden and the remembered rows are
        // cleared.
        if (document_.showCorrected || !DrawTexts(scene)) {
            textScroll_->hide();
            shownTextRows_.clear();
        }
        if (document_.showLines) DrawLineOverlay(scene);
        DrawFrames(scene);
    }
    // The selection outline is inverted even when no panels are visible.
    if (selectionState_ == kSelectionShown) InvertSelection(scene);
    scene_ = std::move(scene);
    return scene_;
}

const QImage& CTiltorView::PanelPicture(PanelSource source)
{
    // One cached image is kept per source; it is rebuilt only when the picture generation or the
    // panel size has changed, so repaints with the same layout reuse it.
    PanelCache& cache = panelCache_[source];
    const QSize size(layout_.panelWidth, layout_.panelHeight);
    if (cache.generation == pictureGeneration_ && cache.size == size) return cache.image;
    WorkingImage& image = document_.session.image;
    // The gray buffer is prepared only when the gray source is asked for, before its bits are
    // read.
    if (source == kGraySource) PrepareGrayBits(image);
    const std::uint8_t* bits =
        (source == kPictureSource ? image.pictureBits : (source == kGraySource ? image.grayBits : image.previewBits))
            .data();
    // The buffers hold bottom-up rows of blue, green, red.
    const QImage raw(bits, image.width, image.height, image.stride, QImage::Format_BGR888);
    // The QImage above wraps the buffer without copying it; mirroring makes an own copy and turns
    // the bottom-up rows top-down, and scaling then stretches it to the panel size, ignoring the
    // aspect ratio.
    cache.image = raw.mirrored(false, true).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    cache.generation = pictureGeneration_;
    cache.size = size;
    return cache.image;
}

void CTiltorView::DrawPanels(QImage& scene)
{
    QPainter painter(&scene);
    if (document_.showCorrected) {
        // In the corrected view the preview fills the first panel, and the second shows the gray
        // picture while lines are on, otherwise the original picture.
        painter.drawImage(layout_.firstPanel.left, layout_.firstPanel.top, PanelPicture(kPreviewSource));
        painter.drawImage(layout_.secondPanel.left, layout_.secondPanel.top,
                          PanelPicture(document_.showLines ? kGraySource : kPictureSource));
    } else {
        painter.drawImage(layout_.firstPanel.left, layout_.firstPanel.top, PanelPicture(kPictureSource));
    }
}

void CTiltorView::DrawGrid(QImage& scene)
{
    // Each grid pixel is recomputed from the scene's current colour, one channel at a time; where
    // a column crosses a row, that pixel is changed twice.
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

namespace {

// One row of the texts beside the picture.
struct TextRow {
    QString text;
    QColor colour;
    bool onCharacterGrid = false;  // metadata: one character at a time on the fixed grid
};

}  // namespace

bool CTiltorView::DrawTexts(QImage& scene)
{
    const TiltorSession& session = document_.session;
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontMetrics metrics(font);
    // Rows are three pixels apart. The character width is at least 1, so a zero average width
    // cannot make every fit test below pass.
    const int lineHeight = metrics.height() + 3;
    const int charWidth = std::max(1, metrics.averageCharWidth());
    // The panel width in screen pixels, for example zoom 0.5 on a 4000-pixel-wide picture gives
    // 2000.
    const double panelWidth = layout_.zoom * session.image.width;

    // The start texts need room for 50 characters; the metadata below them starts on
    // the ninth row, or on the first when the start texts did not fit.
    std::vector<TextRow> rows;
    // For example, 8-pixel characters need a panel wider than 400 pixels before the start texts
    // are shown.
    if (50.0 * charWidth < panelWidth) {
        rows = {{QStringLiteral("--- Tiltor 2.6 ---"), Qt::black},
                {Text(Txt::StartLine1, language()), Qt::black},
                {Text(Txt::StartLine2, language()), Qt::black},
                {Text(Txt::StartLine3, language()), Qt::black},
                {},
                {Text(Txt::Signature, language()), kSignatureColour},
                {},
                {}};
    }
    const std::string& metadata = document_.source.exifInfoText;
    // Metadata needs room for at least five characters; otherwise, or when there is no metadata,
    // the trailing blank start rows are dropped so they do not count towards the scroll range.
    if (!metadata.empty() && 5.0 * charWidth < panelWidth) {
        QStringList lines =
            QString::fromUtf8(metadata.data(), static_cast<qsizetype>(metadata.size())).split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        // The lens the lens database knows for the picture, in the metadata's own layout,
        // after its last line.
        const std::string& lens = session.lensName;
        if (!lens.empty()) {
            lines << QStringLiteral("Lens         : ") +
                         QString::fromUtf8(lens.data(), static_cast<qsizetype>(lens.size()));
        }
        for (const QString& line : lines) rows.push_back({line, kMetadataColour, true});
    } else {
        while (!rows.empty() && rows.back().text.isEmpty()) rows.pop_back();
    }
    // Returning false tells Compose to hide the scroll bar and clear the remembered rows.
    if (rows.empty()) return false;

    // Every row that is drawn fits whole inside the panel, a few pixels above its edge.
    constexpr int kPadding = 16;
    constexpr int kBottomMargin = 4;
    const int textLeft = layout_.secondPanel.left + kPadding;
    const int textTop = layout_.secondPanel.top + kPadding;
    // This is the room left for the top of the last row once the first row's height is taken off.
    // For example, textTop 16, bottom 200 and height 15 leave 200 − 4 − 16 − 15 = 165, and with
    // lineHeight 18 this gives 165 / 18 + 1 = 10 visible rows.
    const int lastBaselineRoom = layout_.secondPanel.bottom - kBottomMargin - textTop - metrics.height();
    const int visibleRows = lastBaselineRoom < 0 ? 0 : lastBaselineRoom / lineHeight + 1;
    const int firstRow = PlaceTextScroll(static_cast<int>(rows.size()), visibleRows);
    // When PlaceTextScroll has shown the scroll bar, its width is taken off, so metadata
    // characters stop before it.
    const double textWidth = panelWidth - (textScroll_->isVisible() ? textScroll_->width() : 0);

    QPainter painter(&scene);
    painter.setFont(font);
    // shownTextRows_ records exactly the rows drawn by this pass, in screen order.
    shownTextRows_.clear();
    for (int index = firstRow; index < static_cast<int>(rows.size()) && index < firstRow + visibleRows; ++index) {
        const TextRow& row = rows[static_cast<std::size_t>(index)];
        const int baseline = textTop + (index - firstRow) * lineHeight + metrics.ascent();
        painter.setPen(row.colour);
        shownTextRows_ << row.text;
        if (!row.onCharacterGrid) {
            painter.drawText(QPoint(textLeft, baseline), row.text);
            continue;
        }
        // One character at a time on the fixed grid, cut at the panel's width.
        for (int column = 0; column < row.text.size(); ++column) {
            // The fit test uses charWidth + 1 while placing uses charWidth. For example, width 7
            // and textWidth 100 allow columns 0 to 11, because 8·12 = 96 < 100 and 8·13 = 104 is
            // not.
            if (!(static_cast<double>(charWidth + 1) * (column + 1) < textWidth)) break;
            painter.drawText(QPoint(textLeft + column * charWidth, baseline), QString(row.text[column]));
        }
    }
    return true;
}

// Returns the index of the first row to draw. The position resets to the top whenever the picture
// generation has changed since the last placement. When every row fits, or none does, the bar is
// hidden and 0 is returned. Otherwise, for example, 30 rows with 10 visible give a range of 0 to
// 20, and the bar runs down the second panel's right edge.
int CTiltorView::PlaceTextScroll(int rows, int visibleRows)
{
    if (textScrollGeneration_ != pictureGeneration_) {
        textScrollGeneration_ = pictureGeneration_;
        textScroll_->setValue(0);
    }
    if (rows <= visibleRows || visibleRows <= 0) {
        textScroll_->hide();
        return 0;
    }
    const QSignalBlocker quiet(textScroll_);  // the scene being composed already follows it
    textScroll_->setRange(0, rows - visibleRows);
    textScroll_->setPageStep(visibleRows);
    textScroll_->setSingleStep(1);
    const ViewRect& panel = layout_.secondPanel;
    const int width = textScroll_->sizeHint().width();
    textScroll_->setGeometry(panel.right - width, panel.top, width, panel.bottom - panel.top);
    textScroll_->show();
    return textScroll_->value();
}

void CTiltorView::DrawLine(QImage& scene, const DetectedLine& line, QColor colour)
{
    // Both line ends are mapped from picture pixels to screen points through the current layout;
    // every pixel between them is then set, and SetPixel clips those outside the scene.
    const ViewPoint from = LinePointOnScreen(PixelX(line.end1), PixelY(line.end1), layout_);
    const ViewPoint to = LinePointOnScreen(PixelX(line.end2), PixelY(line.end2), layout_);
    const QRgb rgb = colour.rgb();
    for (const ViewPoint& pixel : LinePixels(from, to)) SetPixel(scene, pixel.x, pixel.y, rgb);
}

void CTiltorView::DrawLineOverlay(QImage& scene)
{
    for (const DetectedLine& line : document_.session.image.lineList.lines) {
        // Rejected lines are skipped; Usable and Excluded lines get their own colours, and every
        // other status shares a third.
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
    // An empty or inverted-size rectangle draws nothing. The checks below stop a one-pixel-high or
    // one-pixel-wide outline from inverting the same pixel twice, which would undo it.
    if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1) return;
    for (int x = rect.left; x < rect.right; ++x) {
        InvertPixel(scene, x, rect.top);
        if (rect.bottom - 1 != rect.top) InvertPixel(scene, x, rect.bottom - 1);
    }
    // The vertical edges skip the top and bottom rows, whose corner pixels the horizontal edges
    // have already inverted.
    for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
        InvertPixel(scene, rect.left, y);
        if (rect.right - 1 != rect.left) InvertPixel(scene, rect.right - 1, y);
    }
}

// Searches the 5×5 square around p in the last composed scene for an exact RGB match, ignoring
// alpha; near the border only the part inside the scene is checked.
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
