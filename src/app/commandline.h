#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do by its arguments.
struct CommandLine {
    enum class Action { Run, Help, Version, DecimalSeparator, Report, Error };

    Action action = Action::Run;
    QString file; // Run: the measurement file to open at start; Report: the PDF to write
    QString text; // Help: the help text; Error: the message
    // Report: the module, the archive file and the days of the period; empty when not given.
    QString module;
    QString archive;
    QString from;
    QString to;
    // Report: the signer's name (empty: not signed), the signature's meaning
    // ("reviewed" or "approved") and whether the audit trail of the period is appended.
    QString sign;
    QString meaning = QStringLiteral("reviewed");
    bool auditTrail = false;
    // Error: the exit status; 2 for a --report used wrongly, as kestrova-cli's wrong usage.
    int exitCode = 1;
};

// Reads the program's arguments, its own name first; Qt's own switches (-style fusion)
// are let through. Needs no application object, so that --help and --version work
// without a display.
CommandLine parseCommandLine(const QStringList& arguments);
