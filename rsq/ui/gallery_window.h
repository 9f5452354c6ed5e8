// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window that shows what the last run brought back: a grid of previews,
// each with the file's name, size and how it ended. The previews are made on a
// thread of their own, one file at a time, and appear as they are made, so the
// window answers at once even for thousands of files. A double click opens a
// picture in the desktop's viewer; a button opens the folder.

#include "rsq/engine/search/rsq.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QCache>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QThread;

namespace recovery::ui {

// What a tile shows in place of a preview.
enum class TileLook {
    Waiting,    // not made yet
    Preview,    // the picture's preview
    Broken,     // the file cannot be decoded
    NoPreview,  // a type no reader here knows
    Clip,       // a video clip, shown with its running time
};

// The Dutch word for how a file ended, as the tiles show it.
QString StateText(recovery::FileState state);

// One tile per file of the run. The previews are kept as small JPEG bytes (a
// few kilobytes each) and turned into pixmaps only for the tiles on screen, a
// few hundred at most at a time.
class GalleryModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PathRole = Qt::UserRole + 1, LookRole, StateRole };

    struct Tile {
        QString path;
        QString name;
        qint64 size = -1;  // -1: the file is gone
        recovery::FileState state = recovery::FileState::Unchecked;
        TileLook look = TileLook::Waiting;
        QByteArray preview;  // JPEG bytes for TileLook::Preview, the running time for TileLook::Clip
    };

    explicit GalleryModel(QObject* parent = nullptr);
    void setTiles(std::vector<Tile> tiles);
    const Tile& tile(int row) const { return tiles_[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

public slots:
    void setPreview(int row, int look, const QByteArray& preview);

private:
    std::vector<Tile> tiles_;
    mutable QCache<int, QPixmap> pixmaps_;
};

class fomGallery final : public QWidget {
    Q_OBJECT
public:
    explicit fomGallery(QWidget* parent = nullptr);
    ~fomGallery() override;

    // Shows the files of a run (their paths after the post-check, in order, and
    // their states) and starts making their previews; folder is where they lie.
    void showRun(const QString& folder, const std::vector<std::string>& files,
                 const std::vector<recovery::FileState>& states);
    // Stops making previews and waits until the thread has ended.
    void stopPreviews();
    bool makingPreviews() const;

    GalleryModel* model() const { return model_; }
    QListView* lstPictures() const { return lstPictures_; }
    QPushButton* cmdOpenFolder() const { return cmdOpenFolder_; }
    QLabel* lblSummary() const { return lblSummary_; }

    // Opens an address on the desktop (a file:// address here); replaceable for tests.
    std::function<bool(const QString& url)> openUrl;

signals:
    void previewsDone();  // every tile has its preview, or its broken or no-preview look

private:
    void openTile(const QModelIndex& index);
    void updateSummary();

    GalleryModel* model_;
    QListView* lstPictures_;
    QLabel* lblSummary_;
    QPushButton* cmdOpenFolder_;
    QPushButton* cmdClose_;
    QString folder_;
    QThread* thread_ = nullptr;
    std::atomic<bool> stop_{false};
    int made_ = 0;
    int generation_ = 0;  // counts the runs shown: previews of an earlier one are dropped
};

}  // namespace recovery::ui
