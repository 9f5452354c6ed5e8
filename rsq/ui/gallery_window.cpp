// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/gallery_window.h"

#include "rsq/engine/common/size_format.h"
#include "rsq/engine/pictures/picture_thumbnail.h"
#include "rsq/ui/qt_text.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

namespace recovery::ui {

namespace {

// The longest side of a preview in this window, and the width of the tile it
// sits in; a tile's height follows from the font (the preview and three lines).
constexpr int kPreviewSide = 160;
constexpr int kTileWidth = 196;
// Room around a tile's text and between tiles.
constexpr int kTileSpacing = 24;
// Pixmaps kept for the tiles on screen (a few screens full).
constexpr int kPixmapsKept = 400;

// A tile without a preview: a coloured square with a word in it.
QPixmap WordTile(const QString& word, const QColor& background, const QColor& ink)
{
    // Tiles are 160 by 120 pixels, with a one-pixel frame drawn just inside the edge by taking one
    // pixel off the right and bottom of the rect.
    QPixmap tile(kPreviewSide, kPreviewSide * 3 / 4);
    tile.fill(background);
    QPainter painter(&tile);
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(12);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawRect(tile.rect().adjusted(0, 0, -1, -1));
    painter.drawText(tile.rect(), Qt::AlignCenter, word);
    return tile;
}

const QPixmap& WaitingTile()
{
    // Built once on first use and shared by every waiting tile; the broken and no-preview tiles
    // below work the same way.
    static const QPixmap tile = WordTile(QStringLiteral("…"), QColor(232, 232, 232), QColor(120, 120, 120));
    return tile;
}
const QPixmap& BrokenTile()
{
    // The word is translated when the tile is first built and stays as it was then.
    static const QPixmap tile =
        WordTile(QCoreApplication::translate("RSQ", "beschadigd"), QColor(251, 227, 227), QColor(176, 0, 32));
    return tile;
}
QPixmap ClipTile(const QByteArray& duration)
{
    // Not kept in a static, because each clip shows its own duration on the line under the word.
    return WordTile(QStringLiteral("▶ video\n") + QString::fromUtf8(duration), QColor(48, 52, 60),
                    QColor(240, 240, 240));
}

const QPixmap& NoPreviewTile()
{
    static const QPixmap tile =
        WordTile(QCoreApplication::translate("RSQ", "geen voorbeeld"), QColor(232, 232, 232), QColor(80, 80, 80));
    return tile;
}

QByteArray ToJpeg(const recovery::PictureThumbnail& thumbnail)
{
    auto jpeg = recovery::EncodeThumbnailJpeg(thumbnail);
    // An empty array marks a failed encoding, which the callers turn into TileLook::Broken.
    if (!jpeg) return {};
    return QByteArray(reinterpret_cast<const char*>(jpeg.value().data()), static_cast<qsizetype>(jpeg.value().size()));
}

// The preview of one file, made on the previews' thread: JPEGs by the engine
// (the picture's own Exif preview, or a decode at reduced scale), other types
// by Qt's readers, asked for a reduced size.
TileLook MakePreview(const QString& path, recovery::FileState state, QByteArray& preview)
{
    using recovery::FileState;
    using recovery::ThumbnailSource;
    // Only files in state Whole or Reassembled are passed as trusted to the engine's thumbnail
    // maker.
    const bool trusted = state == FileState::Whole || state == FileState::Reassembled;
    recovery::PictureThumbnail thumbnail = recovery::MakeThumbnail(path.toStdString(), trusted, kPreviewSide);
    if (thumbnail.usable()) {
        preview = ToJpeg(thumbnail);
        return preview.isEmpty() ? TileLook::Broken : TileLook::Preview;
    }
    // A clip has no picture: its duration text travels in preview in place of JPEG bytes, and
    // data() draws it with ClipTile.
    if (thumbnail.source == ThumbnailSource::Clip) {
        preview = QByteArray::fromStdString(recovery::ClipDurationText(thumbnail.clipSeconds));
        return TileLook::Clip;
    }
    // Only an Unsupported result falls through to Qt's readers; any other engine failure counts as
    // broken.
    if (thumbnail.source != ThumbnailSource::Unsupported) return TileLook::Broken;

    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return TileLook::NoPreview;
    QSize size = reader.size();
    // Asking for the scaled size at read time lets readers decode at reduced size: a 4000 by 3000
    // picture is read as 160 by 120.
    if (size.isValid() && (size.width() > kPreviewSide || size.height() > kPreviewSide))
        reader.setScaledSize(size.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return TileLook::Broken;
    // Catches readers that ignored the scaled size or gave no size beforehand.
    if (image.width() > kPreviewSide || image.height() > kPreviewSide)
        image = image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Transparent parts on white, as a viewer shows them.
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    thumbnail.source = ThumbnailSource::Decoded;
    thumbnail.width = flat.width();
    thumbnail.height = flat.height();
    thumbnail.rgb.resize(static_cast<std::size_t>(flat.width()) * static_cast<std::size_t>(flat.height()) * 3);
    // Copied row by row because QImage rows are padded to 4 bytes: at width 159 a row uses 477
    // bytes but takes 480, while rgb is packed.
    for (int y = 0; y < flat.height(); ++y)
        std::copy_n(flat.constScanLine(y), flat.width() * 3,
                    thumbnail.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(flat.width()) * 3);
    preview = ToJpeg(thumbnail);
    return preview.isEmpty() ? TileLook::Broken : TileLook::Preview;
}

// Draws every tile alike, whatever the shape of its preview: the preview at the
// bottom of a square as wide as the longest side, then the name, the size and
// the state, each on one line (a name too long for it loses its middle; the
// tooltip holds the whole path). The list takes one size for all tiles from the
// first one, so a tile that came out taller than that one would lose its last lines.
class TileDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Every decoration gets the full 160 by 160 box, bottom aligned, so previews of any shape
        // end at the same height above the text.
        option->decorationSize = QSize(kPreviewSide, kPreviewSide);
        option->decorationAlignment = Qt::AlignHCenter | Qt::AlignBottom;
        // The item's line breaks reach the option as line separators.
        QStringList lines = option->text.split(QChar::LineSeparator);
        for (QString& line : lines)
            line = option->fontMetrics.elidedText(line, Qt::ElideMiddle, kTileWidth - kTileSpacing);
        option->text = lines.join(QChar::LineSeparator);
    }
};

}  // namespace

QString StateText(recovery::FileState state)
{
    using recovery::FileState;
    switch (state) {
        case FileState::Whole:
            return QCoreApplication::translate("RSQ", "volledig");
        case FileState::WholeDamaged:
            return QCoreApplication::translate("RSQ", "volledig, beeld beschadigd");
        case FileState::Reassembled:
            return QCoreApplication::translate("RSQ", "weer samengevoegd");
        case FileState::Incomplete:
            return QCoreApplication::translate("RSQ", "onvolledig");
        case FileState::EndNotFound:
            return QCoreApplication::translate("RSQ", "einde niet gevonden");
        // Unchecked, and any value outside the listed cases, reach the text after the switch.
        case FileState::Unchecked:
            break;
    }
    return QCoreApplication::translate("RSQ", "einde niet gecontroleerd");
}

// The cache keeps at most 400 pixmaps, each inserted at the default cost of 1; the least recently
// used ones are dropped when it is full.
GalleryModel::GalleryModel(QObject* parent) : QAbstractListModel(parent), pixmaps_(kPixmapsKept) {}

void GalleryModel::setTiles(std::vector<Tile> tiles)
{
    beginResetModel();
    tiles_ = std::move(tiles);
    // Cached pixmaps are keyed by row, so they must go when the rows change.
    pixmaps_.clear();
    endResetModel();
}

int GalleryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant GalleryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Tile& t = tile(index.row());
    switch (role) {
        case Qt::DisplayRole: {
            // A size of -1, set for a file that no longer exists, shows the missing text in place
            // of a size.
            QString size = t.size < 0 ? QCoreApplication::translate("RSQ", "ontbreekt")
                                      : ToQString(recovery::FormatSize(static_cast<std::uint64_t>(t.size)));
            // The three lines are joined with \n, which the delegate receives as line separators
            // and elides one by one.
            return t.name + QLatin1Char('\n') + size + QLatin1Char('\n') + StateText(t.state);
        }
        case Qt::ToolTipRole:
            return t.path;
        case Qt::DecorationRole:
            switch (t.look) {
                case TileLook::Waiting:
                    return WaitingTile();
                case TileLook::Broken:
                    return BrokenTile();
                case TileLook::NoPreview:
                    return NoPreviewTile();
                case TileLook::Preview:
                case TileLook::Clip:
                    break;
            }
            // Only previews and clips reach the cache; the fixed tiles are shared statics.
            if (QPixmap* kept = pixmaps_.object(index.row())) return *kept;
            if (t.look == TileLook::Clip) {
                auto* pixmap = new QPixmap(ClipTile(t.preview));
                // The copy is taken before insert because QCache owns the pointer from then on and
                // may delete it immediately when it cannot be kept.
                QPixmap copy = *pixmap;
                pixmaps_.insert(index.row(), pixmap);
                return copy;
            }
            {
                // The JPEG bytes are decoded again on every cache miss, so scrolling back to a
                // dropped tile costs one decode.
                auto thumbnail = recovery::DecodeJpegThumbnail(
                    std::span(reinterpret_cast<const std::uint8_t*>(t.preview.constData()),
                              static_cast<std::size_t>(t.preview.size())),
                    kPreviewSide);
                if (!thumbnail.usable()) return BrokenTile();
                // QImage wraps thumbnail.rgb without copying; fromImage copies the pixels into the
                // pixmap before thumbnail goes out of scope.
                QImage image(thumbnail.rgb.data(), thumbnail.width, thumbnail.height, thumbnail.width * 3,
                             QImage::Format_RGB888);
                auto* pixmap = new QPixmap(QPixmap::fromImage(image));
                QPixmap copy = *pixmap;
                pixmaps_.insert(index.row(), pixmap);
                return copy;
            }
        case PathRole:
            return t.path;
        case LookRole:
            return static_cast<int>(t.look);
        case StateRole:
            return static_cast<int>(t.state);
        default:
            return {};
    }
}

void GalleryModel::setPreview(int row, int look, const QByteArray& preview)
{
    if (row < 0 || row >= rowCount()) return;
    Tile& t = tiles_[static_cast<std::size_t>(row)];
    t.look = static_cast<TileLook>(look);
    t.preview = preview;
    // Drops any pixmap cached for the old look, so the next data() call draws the new preview.
    pixmaps_.remove(row);
    QModelIndex at = index(row);
    // Only the decoration and look roles are reported, so views redraw the picture but not the
    // text.
    emit dataChanged(at, at, {Qt::DecorationRole, LookRole});
}

fomGallery::fomGallery(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QCoreApplication::translate("RSQ", "Gevonden foto's"));
    model_ = new GalleryModel(this);
    lblSummary_ = new QLabel;
    lblSummary_->setWordWrap(true);
    lstPictures_ = new QListView;
    lstPictures_->setViewMode(QListView::IconMode);
    lstPictures_->setResizeMode(QListView::Adjust);
    lstPictures_->setMovement(QListView::Static);
    lstPictures_->setUniformItemSizes(true);
    // Lays out the tiles in batches, so that thousands of them never hold up the window.
    lstPictures_->setLayoutMode(QListView::Batched);
    lstPictures_->setBatchSize(200);
    lstPictures_->setIconSize(QSize(kPreviewSide, kPreviewSide));
    // With a line spacing of 17 pixels this is 160 + 51 + 24 = 235, the height every tile gets,
    // since item sizes are uniform.
    const int tileHeight = kPreviewSide + 3 * lstPictures_->fontMetrics().lineSpacing() + kTileSpacing;
    lstPictures_->setGridSize(QSize(kTileWidth, tileHeight));
    lstPictures_->setItemDelegate(new TileDelegate(lstPictures_));
    lstPictures_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstPictures_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstPictures_->setModel(model_);
    cmdOpenFolder_ = new QPushButton(QCoreApplication::translate("RSQ", "Map openen"));
    cmdClose_ = new QPushButton(QCoreApplication::translate("RSQ", "Sluiten"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOpenFolder_);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary_);
    layout->addWidget(lstPictures_, 1);
    layout->addLayout(buttons);
    // Room for four tiles across and two down plus margins: 844 by 590 with the height above.
    resize(4 * kTileWidth + 60, 2 * tileHeight + 120);

    // The folder button and double-clicks both go through openUrl, so replacing it changes how
    // files and the folder are opened.
    openUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    connect(lstPictures_, &QListView::doubleClicked, this, &fomGallery::openTile);
    connect(cmdOpenFolder_, &QPushButton::clicked, this,
            [this] { openUrl(QUrl::fromLocalFile(folder_).toString(QUrl::FullyEncoded)); });
    connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);
}

fomGallery::~fomGallery()
{
    // The thread's function captures this, so it must end before the members it uses are
    // destroyed.
    stopPreviews();
}

bool fomGallery::makingPreviews() const
{
    return thread_ != nullptr;
}

void fomGallery::stopPreviews()
{
    if (!thread_) return;
    // The thread checks stop_ before each file, so wait returns once the file in hand is done;
    // results it already posted stay queued.
    stop_ = true;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void fomGallery::showRun(const QString& folder, const std::vector<std::string>& files,
                         const std::vector<recovery::FileState>& states)
{
    stopPreviews();
    folder_ = folder;
    // Each run gets a new number; queued results carry the number of their run and are ignored
    // once a newer run has begun.
    const int generation = ++generation_;
    std::vector<GalleryModel::Tile> tiles;
    tiles.reserve(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        GalleryModel::Tile t;
        t.path = QString::fromStdString(files[k]);
        QFileInfo info(t.path);
        t.name = info.fileName();
        // A listed file that no longer exists gets size -1, shown as missing.
        t.size = info.exists() ? info.size() : -1;
        // When states is shorter than files, the remaining tiles count as Unchecked.
        t.state = k < states.size() ? states[k] : recovery::FileState::Unchecked;
        tiles.push_back(std::move(t));
    }
    model_->setTiles(tiles);
    made_ = 0;
    updateSummary();
    // With no files there is nothing to wait for, so completion is signalled at once.
    if (tiles.empty()) {
        emit previewsDone();
        return;
    }
    // The thread reads only its own copy of the paths and states.
    std::vector<std::pair<QString, recovery::FileState>> work;
    work.reserve(tiles.size());
    for (const auto& t : tiles) work.emplace_back(t.path, t.state);
    stop_ = false;
    // Results return to the window's thread by queued calls, so the model is only changed there.
    thread_ = QThread::create([this, generation, work = std::move(work)] {
        for (std::size_t k = 0; k < work.size() && !stop_.load(); ++k) {
            QByteArray preview;
            TileLook look = MakePreview(work[k].first, work[k].second, preview);
            QMetaObject::invokeMethod(
                this,
                [this, generation, row = static_cast<int>(k), look, preview] {
                    if (generation != generation_) return;
                    model_->setPreview(row, static_cast<int>(look), preview);
                    // made_ counts the results of the current run; when it reaches the row count
                    // the summary is refreshed and previewsDone is sent, which does not happen for
                    // a run stopped early.
                    if (++made_ == model_->rowCount()) {
                        updateSummary();
                        emit previewsDone();
                    }
                },
                Qt::QueuedConnection);
        }
    });
    thread_->start(QThread::LowPriority);
}

void fomGallery::updateSummary()
{
    int count = model_->rowCount();
    QString text =
        count == 1 ? QCoreApplication::translate("RSQ", "1 bestand teruggevonden in %1.").arg(folder_)
                   : QCoreApplication::translate("RSQ", "%1 bestanden teruggevonden in %2.").arg(count).arg(folder_);
    // The double-click hint is added only when there is a tile to click.
    if (count > 0) text += QCoreApplication::translate("RSQ", " Dubbelklik op een foto om ze te openen.");
    lblSummary_->setText(text);
}

void fomGallery::openTile(const QModelIndex& index)
{
    if (!index.isValid()) return;
    // The path becomes a fully encoded file URL, so spaces and other special characters survive
    // the hand-off to openUrl.
    openUrl(QUrl::fromLocalFile(model_->tile(index.row()).path).toString(QUrl::FullyEncoded));
}

}  // namespace recovery::ui
