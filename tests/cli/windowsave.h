#pragma once

#include "data/measurementfile.h"
#include "data/measurementtable.h"
#include "link/streamreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A download as the window reads it: its save ("Uložit") after these read
// events, and what the reader's state says of the stream.
struct WindowDownload {
    std::string saved;
    bool ended = false; // the closing empty line came last
    long long completeRows = 0;
};

inline WindowDownload windowDownload(const std::vector<std::string_view>& events)
{
    MeasurementTable table;
    table.writeHeader();
    StreamReader reader(table);
    reader.startDownload();
    for (std::string_view event : events)
        reader.readEvent(reinterpret_cast<const std::uint8_t*>(event.data()), event.size());
    const DownloadState& state = reader.state();
    return {MeasurementFile::serialize(table), state.endedWithEmptyLine(), state.rowCount().value_or(1) - 1};
}

inline std::string windowSave(const std::vector<std::string_view>& events)
{
    return windowDownload(events).saved;
}

// Equal bytes; otherwise where they first differ, not megabytes of both.
inline testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const std::size_t at = std::size_t(differ.first - actual.begin());
    const std::size_t from = at < 40 ? 0 : at - 40;
    return testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size()
           << " were expected; first difference at byte " << at << ":\n  got      "
           << testing::PrintToString(actual.substr(from, 80)) << "\n  expected "
           << testing::PrintToString(expected.substr(from, 80));
}
