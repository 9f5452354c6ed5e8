// SPDX-License-Identifier: GPL-3.0-or-later
// Measures how the window behaves while it loads and corrects a large picture: how
// long the event loop was ever kept from running, how often the view repainted and how
// often the progress bar moved.
//   tiltor_responsiveness <picture> [width height]
// With a size, the picture is first scaled to it and written as a JPEG next to /tmp.
#include "tiltor/ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <cstdio>

using namespace tiltor::ui;

namespace {

// Counts each Paint event that reaches the object it filters. Returning false passes the event on,
// so counting changes nothing that is drawn.
struct Watch : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs `start`, then keeps the event loop going until the view is no longer busy, and prints the
// total time, the longest gap between ticks of a 10 ms timer, the repaints and the progress bar
// moves. The timer fires only when the event loop runs, so a gap far above 10 ms shows how long
// the work held the loop. Example: ticks at 0, 10 and 250 ms give a longest gap of 240 ms, ending
// at 250 ms.
void Measure(const char* what, CMainFrame& frame, const std::function<void()>& start)
{
    Watch watch;
    // Only the view is filtered, so paints of the frame's other widgets are not counted; the
    // filter is removed again before `watch` is destroyed.
    frame.View()->installEventFilter(&watch);
    QElapsedTimer total;
    QElapsedTimer tick;
    qint64 longestGap = 0;
    qint64 longestGapEnd = 0;
    int moves = 0;
    int lastPosition = -1;
    QTimer timer;
    timer.setInterval(10);
    // Each tick measures the gap since the last one, asks the view for a repaint so that the paint
    // count shows whether the loop got to draw, and counts changes of the progress window's
    // position. Because lastPosition starts at -1, the first position seen counts as a move.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 gap = tick.restart();
        if (gap > longestGap) {
            longestGap = gap;
            longestGapEnd = total.elapsed();
        }
        frame.View()->update();
        // No progress window may be open at a tick; such ticks count no move.
        if (CProgressDlg* progress = frame.View()->Jobs().Window()) {
            if (progress->Position() != lastPosition) {
                lastPosition = progress->Position();
                ++moves;
            }
        }
    });
    // Both clocks and the timer start before `start` runs, so time spent inside the call itself
    // counts toward the total and the first gap.
    total.start();
    tick.start();
    timer.start();
    start();
    while (frame.View()->Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    timer.stop();
    frame.View()->removeEventFilter(&watch);
    std::printf(
        "%-22s %7lld ms, longest event-loop gap %4lld ms (ending at %lld ms), %4d repaints, %4d progress "
        "moves\n",
        what, static_cast<long long>(total.elapsed()), static_cast<long long>(longestGap),
        static_cast<long long>(longestGapEnd), watch.paints, moves);
}

}  // namespace

// Loads the picture, then runs the automatic correction on it, with one printed line for each. The
// exit code tells whether a correction was found.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: tiltor_responsiveness <picture> [width height]\n");
        return 2;
    }
    QString picture = QString::fromLocal8Bit(argv[1]);
    // The scaling ignores the aspect ratio, and the JPEG, at quality 92, replaces any earlier one
    // of the same name in the temporary folder.
    if (argc == 4) {
        const QImage big = QImage(picture).scaled(std::atoi(argv[2]), std::atoi(argv[3]), Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation);
        picture = QDir::temp().filePath(QStringLiteral("tiltor-responsiveness.jpg"));
        if (!big.save(picture, "JPG", 92)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(picture));
            return 1;
        }
        // Example: 6000 x 4000 prints 24.0 megapixels.
        std::printf("picture %d x %d (%.1f megapixels)\n", big.width(), big.height(), big.width() * big.height() / 1e6);
    }
    TiltorDocument document;
    CMainFrame frame(document, kEnglish, 1);
    frame.resize(1200, 800);
    frame.show();
    // The load is measured first because the correction works on the loaded picture.
    Measure("load", frame, [&] { frame.View()->LoadAndShow(picture); });
    Measure("automatic correction", frame, [&] { frame.View()->OnAutomaticCorrection(); });
    // A non-zero exit code means that no correction resulted from the run.
    const bool ok = document.session.correctionValid != 0;
    std::printf("correction %s\n", ok ? "found" : "not found");
    return ok ? 0 : 1;
}
