#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do by its arguments.
struct CommandLine {
    enum class Action { Run, Help, Version, DecimalSeparator, Error };

    Action action = Action::Run;
    QString file; // Run: the measurement file to open at start; empty for none
    QString text; // Help: the help text; Error: the message
};

// Reads the program's arguments, its own name first; Qt's own switches (-style fusion)
// are let through. Needs no application object, so that --help and --version work
// without a display.
CommandLine parseCommandLine(const QStringList& arguments);
