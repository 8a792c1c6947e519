#include "cli/downloadwriter.h"

#include "data/measurementfile.h"

#include <algorithm>
#include <utility>

namespace
{

// Lines go to the sink in pieces of about this size.
constexpr std::size_t kFlushSize = std::size_t(1) << 20;
// Room past a piece: writeLine copies short cells in wide steps.
constexpr std::size_t kSlack = std::size_t(64) << 10;

} // namespace

DownloadWriter::DownloadWriter(Sink sink)
    : m_sink(std::move(sink)), m_buffer(std::make_unique_for_overwrite<char[]>(kFlushSize + kSlack)),
      m_capacity(kFlushSize + kSlack)
{
    m_table.writeHeader();
    m_reader.startDownload();
}

void DownloadWriter::readEvent(const std::uint8_t* data, std::size_t n)
{
    m_reader.readEvent(data, n);
    writeRows(m_reader.state().settledRowCount());
}

void DownloadWriter::finish()
{
    writeRows(m_table.rowCount());
    flush();
}

// Rows below the settled count no longer change, so they leave the table.
void DownloadWriter::writeRows(long long end)
{
    for (; m_nextRow < end; ++m_nextRow) {
        const int row = int(m_nextRow);
        std::size_t size =
            MeasurementFile::writeLine(m_table, row, m_buffer.get() + m_used, m_capacity - m_used);
        if (size > m_capacity - m_used) {
            flush();
            if (size + kSlack > m_capacity) {
                m_capacity = size + kSlack;
                m_buffer = std::make_unique_for_overwrite<char[]>(m_capacity);
            }
            size = MeasurementFile::writeLine(m_table, row, m_buffer.get(), m_capacity);
        }
        m_used += size;
        m_table.clearRow(row);
        if (m_used >= kFlushSize)
            flush();
    }
}

void DownloadWriter::flush()
{
    if (m_used > 0)
        m_sink(std::string_view(m_buffer.get(), m_used));
    m_used = 0;
}
