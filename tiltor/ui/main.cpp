// Tiltor [picture [destination [mode]]]
#include <QApplication>

#include "tiltor/ui/application.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return tiltor::ui::RunTiltor(app);
}
