// Writes the program's animations and its icon into the given folder.

#include "artwork.h"
#include "gif_writer.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

// A QGuiApplication is needed for drawing. Exactly one argument, the output folder, is expected; a
// wrong argument count exits with 2 and a failed write with 1. The folder is not created here.
// Both animations have 64 frames, and if wait.gif fails, update.gif is not attempted.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rsq-artwork FOLDER\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    QString error;
    if (!WriteAnimatedGif(out.filePath(QStringLiteral("wait.gif")), WaitFrames(64), 8, &error) ||
        !WriteAnimatedGif(out.filePath(QStringLiteral("update.gif")), UpdateFrames(64), 9, &error)) {
        std::fprintf(stderr, "rsq-artwork: %s\n", qPrintable(error));
        return 1;
    }
    if (!DrawIcon(256).save(out.filePath(QStringLiteral("rsq.png")))) {
        std::fprintf(stderr, "rsq-artwork: cannot write rsq.png\n");
        return 1;
    }
    return 0;
}
