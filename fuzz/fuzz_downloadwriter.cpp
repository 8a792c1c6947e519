// The command line's download writer on any stream cut into read events
// anywhere, configuration replies included: what it writes, whether it saw
// the closing line and how many complete rows it counts must be what the
// window's reader, table and save give for the same read events.
#include "fuzzcheck.h"
#include "readevents.h"

#include "cli/downloadwriter.h"
#include "data/measurementfile.h"
#include "data/measurementtable.h"
#include "link/streamreader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using Events = std::vector<std::string_view>;

const std::uint8_t* bytesOf(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

void checkSameAsTheWindow(const Events& events)
{
    MeasurementTable table;
    table.writeHeader();
    StreamReader reader(table);
    reader.startDownload();
    std::string written;
    DownloadWriter writer([&written](std::string_view piece) { written.append(piece); });
    for (std::string_view event : events) {
        reader.readEvent(bytesOf(event), event.size());
        writer.readEvent(bytesOf(event), event.size());
        FUZZ_CHECK(writer.ended() == reader.state().endedWithEmptyLine());
        FUZZ_CHECK(writer.completeRows() == reader.state().rowCount().value_or(1) - 1);
    }
    writer.finish();
    FUZZ_CHECK(written == MeasurementFile::serialize(table));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CutStream cut = cutStream(data, size);
    checkSameAsTheWindow(splitEvents(cut.stream, cut.lengths));
    checkSameAsTheWindow({cut.stream});
    return 0;
}
