// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The only view of the window: the picture and its correction side by side or stacked,
// the line overlay, the grid, the start and metadata texts, the selection rectangle, and
// every command that works on the picture.

#include "tiltor/ui/job_runner.h"
#include "tiltor/ui/tiltor_document.h"
#include "tiltor/ui/view_geometry.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QScrollBar;

namespace tiltor::ui::test {
struct WidgetAccess;
}

namespace tiltor::ui {

inline const QColor kBackgroundColour(239, 239, 239);
inline const QColor kFrameColour(0, 0, 255);
inline const QColor kUsableColour(0, 255, 0);
inline const QColor kExcludedColour(255, 0, 0);
inline const QColor kOtherLineColour(127, 127, 255);
inline const QColor kSignatureColour(0, 0, 255);
inline const QColor kMetadataColour(63, 127, 95);

// The selection rectangle: none, being drawn (the button is still down), or shown. Saving
// and copying cut out a shown rectangle.
enum SelectionState { kNoSelection = 0, kSelectionStarted = 1, kSelectionShown = 2 };

// The view's work is spread over files by job: tiltor_view.cpp (construction, window
// events, title, the command-line run), view_drawing.cpp, view_mouse.cpp,
// view_file_commands.cpp, view_clipboard.cpp, view_batch.cpp,
// view_correction_commands.cpp and view_option_commands.cpp.
class CTiltorView : public QWidget {
    Q_OBJECT
public:
    CTiltorView(TiltorDocument& document, QWidget* parent = nullptr);
    // Detaches the document's session from the stop flag of the jobs, which go with the view.
    ~CTiltorView() override;

    // ----- commands -----
    void OnOpenPicture();
    void OnSaveResult();
    void OnSaveAs();
    void OnSaveAndExit();
    void OnBatch();
    void OnCopy();
    void OnPaste();
    void OnAutomaticCorrection(std::function<void()> then = {});
    void OnReOptimize();
    void OnAdjustCorrection();
    void OnParameters();
    void OnShowGrid();
    void OnTypeOfOutput();
    void OnLanguage();
    void OnSaveButton();
    // Releases the current picture and loads `path` (Open, drop).
    void LoadAndShow(const QString& path);
    // Before the window closes: true when it may close now. With an unsaved correction the
    // user is asked first; after "Save" the window closes once the files are written.
    bool ReadyToClose();

    // ----- state, for the frame and the tools -----
    bool Busy() const { return jobs_->Busy(); }
    JobRunner& Jobs() { return *jobs_; }

signals:
    void titleChanged(const QString& title);
    void closeRequested();
    // A note for the status bar; empty restores the ready text.
    void statusMessage(const QString& text);
    void gridChanged(bool on);
    void languageChanged(int language);
    void saveButtonModeChanged(int mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend struct test::WidgetAccess;

    // The pictures a panel can show.
    enum PanelSource { kPictureSource = 0, kGraySource = 1, kPreviewSource = 2 };

    int language() const { return document_.language(); }

    // Window, title and the command-line run.
    void SetTitle(const QString& path);
    void UpdateTitle();
    // After every engine command: display flags, selection reset, fresh panels.
    void AfterEngineCommand();
    // Focus coming back from another application drops the rectangle.
    void ApplicationStateChanged(Qt::ApplicationState state);
    // After a paint: starts the load or the correction the command line asked for.
    void CheckDeferredWork();
    void StartDeferredLoad();
    void RunCommandLineCorrection();

    // Drawing.
    // Composes the scene for the current size now (what a paint would show).
    const QImage& Compose();
    void DrawPanels(QImage& scene);
    void DrawGrid(QImage& scene);
    // Draws the start and metadata texts into the second panel from the scroll bar's row
    // on; returns false when no text is drawn.
    bool DrawTexts(QImage& scene);
    // Shows the scroll bar at the second panel's right edge when `rows` rows of text are
    // more than the `visibleRows` that fit, hides it otherwise; returns the first row shown.
    int PlaceTextScroll(int rows, int visibleRows);
    void DrawLineOverlay(QImage& scene);
    void DrawLine(QImage& scene, const DetectedLine& line, QColor colour);
    void DrawFrames(QImage& scene);
    void InvertSelection(QImage& scene);
    // The picture, flipped to top-down rows and scaled to the panel.
    const QImage& PanelPicture(PanelSource source);
    // True when a pixel of `colour` lies within 2 pixels of `p` in the last scene.
    bool ColourAround(QPoint p, QColor colour) const;

    // Mouse: line exclusion and the selection rectangle.
    bool LineEditingPossible(QPoint p) const;
    bool SelectionPossible(QPoint p) const;
    void EditLines(QPoint p, bool exclude);
    void SelectionPress(QPoint p);
    void SelectionMove(QPoint p, bool keepAspect);
    void SelectionRelease(QPoint p, bool otherButtonHeld, bool keepAspect);
    // The rectangle as the renderer takes it.
    imaging::SelectionInput Selection() const;

    // File commands.
    QString OpenFilter() const;
    // Runs `proceed` at once when no unsaved correction would be lost; otherwise asks
    // first and runs it after "Discard", or after "Save" once the files are written.
    void AskBeforeDiscarding(std::function<void()> proceed);
    void Save(const std::string& baseName, bool withMessage, std::function<void(bool)> then);
    bool HaveOutputTypes();
    void PasteBlock(std::shared_ptr<std::vector<std::uint8_t>> block);
    void RunBatch();

    // Correction commands.
    // After a command that made or changed the correction: it counts as unsaved.
    void AfterCorrectionChanged();
    // After the automatic correction or re-optimisation, with the note of its outcome.
    void AfterCorrection(CorrectionOutcome outcome);

    TiltorDocument& document_;
    JobRunner* jobs_;
    PanelLayout layout_;
    QImage scene_;  // the picture last drawn: what the window shows
    // Scrolls the texts beside a picture without correction when they run longer than the
    // panel; hidden otherwise. A new picture or correction starts again at the top.
    QScrollBar* textScroll_;
    quint64 textScrollGeneration_ = 0;
    QStringList shownTextRows_;  // the rows of text the last scene shows, top to bottom
    int selectionState_ = kNoSelection;
    ViewRect selectionRect_;
    bool deferredLoadQueued_ = false;
    // The program lost the focus to another one; coming back drops the rectangle.
    bool leftForOtherProgram_ = false;

    // Panel pictures, kept until the picture changes (a new generation) or the panel size.
    quint64 pictureGeneration_ = 1;
    // The session's pictureFrameChanges when the selection was last checked.
    unsigned seenFrameChanges_ = 0;
    struct PanelCache {
        quint64 generation = 0;
        QSize size;
        QImage image;
    } panelCache_[3];
};

}  // namespace tiltor::ui
