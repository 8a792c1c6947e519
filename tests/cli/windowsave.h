#pragma once

#include "data/measurementfile.h"
#include "data/measurementtable.h"
#include "link/streamreader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the window's "Uložit" writes after a download of these read events:
// header row written at start, the download request, the reader, the save.
inline std::string windowSave(const std::vector<std::string_view>& events)
{
    MeasurementTable table;
    table.writeHeader();
    StreamReader reader(table);
    reader.startDownload();
    for (std::string_view event : events)
        reader.readEvent(reinterpret_cast<const std::uint8_t*>(event.data()), event.size());
    return MeasurementFile::serialize(table);
}
