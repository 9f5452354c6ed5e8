// SPDX-License-Identifier: GPL-3.0-or-later
// Tiltor [picture [destination [mode]]]
#include "tiltor/ui/application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return tiltor::ui::RunTiltor(app);
}
