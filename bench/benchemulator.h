#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <functional>
#include <stdexcept>

// The module emulator of the build (KESTROVA_EMULATOR) on 127.0.0.1 with a
// port the system picks, logging `rows` readings; returns the port. Its
// messages go to the benchmark's standard error.
inline int startEmulator(QProcess& emulator, int rows)
{
    emulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    emulator.start(QStringLiteral(KESTROVA_EMULATOR),
                   {"--listen", "127.0.0.1", "--port", "0", "--rows", QString::number(rows)});
    if (!emulator.waitForReadyRead(10000))
        throw std::runtime_error("the emulator did not start");
    const QByteArray line = emulator.readLine().trimmed(); // "listening 127.0.0.1:PORT"
    return line.mid(line.lastIndexOf(':') + 1).toInt();
}

// Runs the event loop until done() holds.
inline void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}
