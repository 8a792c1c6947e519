#include "cli/downloadcommand.h"

#include "cli/backgroundreceiver.h"
#include "cli/commandline.h"
#include "cli/downloadwriter.h"
#include "cli/modulesocket.h"
#include "cli/outputfile.h"
#include "cli/progressline.h"
#include "link/protocol.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace
{

ModuleSocket::Clock::duration timeoutOf(const CommandLine& line)
{
    return std::chrono::duration_cast<ModuleSocket::Clock::duration>(
        std::chrono::duration<double>(line.timeoutSeconds));
}

// Receives until the closing empty line or until the module stops; what
// stopped it, or nothing when the download is complete.
std::optional<ModuleSocket::Receipt> receiveAll(ModuleSocket& socket, DownloadWriter& writer,
                                                ProgressLine& progress, long long& bytes)
{
    BackgroundReceiver receiver(socket);
    for (;;) {
        const BackgroundReceiver::Event event = receiver.next();
        if (event.receipt.kind != ModuleSocket::Receipt::Kind::Bytes)
            return event.receipt;
        writer.readEvent(event.bytes, event.receipt.count);
        bytes += (long long)event.receipt.count;
        progress.update(writer.completeRows(), bytes);
        if (writer.ended())
            return std::nullopt;
    }
}

} // namespace

ExitCode runDownload(const CommandLine& line)
{
    OutputFile output(line.file);
    ModuleSocket socket(line.address, line.port, timeoutOf(line));
    socket.send(&protocol::kRequestCodes[protocol::DownloadData], 1);

    DownloadWriter writer([&output](std::string_view bytes) { output.write(bytes); });
    ProgressLine progress(stderr);
    long long bytes = 0;
    const std::optional<ModuleSocket::Receipt> stop = receiveAll(socket, writer, progress, bytes);
    writer.finish();
    output.commit();
    progress.finish(writer.completeRows(), bytes);
    if (!stop)
        return ExitSuccess;
    const long long rows = writer.completeRows();
    throw CliError(ExitModuleFailed, socket.describe(*stop) + " before the end of the data; " +
                                         std::to_string(rows) +
                                         (rows == 1 ? " complete row was" : " complete rows were") +
                                         " written to " + output.name() + ".");
}
