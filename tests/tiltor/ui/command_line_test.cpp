// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: picture, destination and mode with its output-type digit.
#include "tiltor/ui/command_line.h"

#include <QTest>

using namespace tiltor::ui;

// Registers CommandLineMode as a metatype so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(tiltor::ui::CommandLineMode)

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    // One argument only marks a pending load; a destination as well means Automatic. A third
    // argument picks the mode by its letter in either case (M or m for Manual, A or a for
    // Automatic) and may carry an output-type digit. 7 is kept, 8 gives 0, and an unknown letter
    // such as x leaves Automatic with override 0.
    void Modes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("pendingLoad");
        QTest::addColumn<CommandLineMode>("mode");
        QTest::addColumn<int>("override");
        QTest::newRow("nothing") << QStringList{} << false << CommandLineMode::None << 0;
        QTest::newRow("picture only") << QStringList{"a.jpg"} << true << CommandLineMode::None << 0;
        QTest::newRow("picture and destination")
            << QStringList{"a.jpg", "out.jpg"} << true << CommandLineMode::Automatic << 0;
        QTest::newRow("M3 loads only, JPEG and BMP")
            << QStringList{"a.jpg", "out.jpg", "M3"} << true << CommandLineMode::Manual << 3;
        QTest::newRow("m without digit") << QStringList{"a.jpg", "out.jpg", "m"} << true << CommandLineMode::Manual
                                         << 0;
        QTest::newRow("a7") << QStringList{"a.jpg", "out.jpg", "a7"} << true << CommandLineMode::Automatic << 7;
        QTest::newRow("A8 digit out of range")
            << QStringList{"a.jpg", "out.jpg", "A8"} << true << CommandLineMode::Automatic << 0;
        QTest::newRow("x5 ignored, digit included")
            << QStringList{"a.jpg", "out.jpg", "x5"} << true << CommandLineMode::Automatic << 0;
    }
    void Modes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, pendingLoad);
        QFETCH(CommandLineMode, mode);
        QFETCH(int, override);
        const CommandLine line = ParseCommandLine(arguments);
        QCOMPARE(line.pendingLoad, pendingLoad);
        QCOMPARE(line.mode, mode);
        QCOMPARE(line.resultTypesOverride, override);
        // Whenever there are at least two arguments, the second is taken as the output path
        // unchanged.
        if (arguments.size() >= 2) QCOMPARE(line.outputPath, arguments[1]);
    }
};

// No QApplication is created; parsing needs no event loop or widgets.
QTEST_APPLESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
