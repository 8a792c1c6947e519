#pragma once

#include "data/measurementtable.h"
#include "link/streamreader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

// A download read with the window's reader into a table of its own, and
// written out as the window's "Uložit" writes that table, row by row while
// the rows arrive. A row is written and dropped from the table once it shows
// whatever comes later (DownloadState::settledRowCount); finish() writes the
// rest up to the table's row count. So the bytes are those of the measurement
// file of the whole table, and memory holds only the rows not yet settled.
class DownloadWriter
{
  public:
    using Sink = std::function<void(std::string_view)>;

    // Starts as the window does: header row written, then the download request.
    explicit DownloadWriter(Sink sink);

    // One read event's bytes.
    void readEvent(const std::uint8_t* data, std::size_t n);
    // Writes the rows still held; the output is then complete.
    void finish();

    // The closing empty line arrived.
    bool ended() const { return m_reader.state().endedWithEmptyLine(); }
    // Rows whose line feed arrived, the closing empty line not counted.
    long long completeRows() const { return m_reader.state().rowCount().value_or(1) - 1; }
    // Memory the table holds for rows, written ones not yet reclaimed included.
    std::size_t heldBytes() const { return m_table.arenaBytes(); }

  private:
    void writeRows(long long end);
    void flush();

    MeasurementTable m_table;
    StreamReader m_reader{m_table};
    Sink m_sink;
    long long m_nextRow = 0;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
};
