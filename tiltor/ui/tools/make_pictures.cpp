// Writes the program's pictures as PNG files for the desktop entry and the docs:
//   tiltor_make_pictures <folder>
#include <QGuiApplication>
#include <QDir>

#include <cstdio>

#include "tiltor/ui/program_pictures.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tiltor_make_pictures <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    for (int size : {48, 128, 256}) {
        ok = tiltor::ui::ProgramIcon(size).save(folder.filePath(QStringLiteral("tiltor-%1.png").arg(size))) && ok;
    }
    ok = tiltor::ui::SplashPicture().save(folder.filePath(QStringLiteral("splash.png"))) && ok;
    if (!ok) std::fprintf(stderr, "tiltor_make_pictures: a picture could not be written\n");
    return ok ? 0 : 1;
}
