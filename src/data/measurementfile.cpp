#include "data/measurementfile.h"

#include "data/measurementtable.h"
#include "data/packedrow.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

using MeasurementFile::kLineEnd;
using MeasurementFile::kSeparator;

// Lines are handed on in pieces of about this size, so that a large table
// is written as it is built rather than held twice.
constexpr std::size_t kChunkSize = std::size_t(1) << 20;
constexpr std::size_t kChunkSlack = std::size_t(64) << 10;

// The fields of one line as its separators are found. One object serves
// every line of a file: setting up eleven fields per line costs as much as
// finding them.
class LineFields
{
  public:
    explicit LineFields(std::string_view bytes) : m_bytes(bytes) {}

    void startLine(std::size_t lineStart)
    {
        m_count = 0;
        m_fieldStart = lineStart;
        m_quoted = false;
    }

    std::size_t fieldStart() const { return m_fieldStart; }

    // A separator that ends a field with no quotes around it: the wide scan
    // stops at the first '"' of a line.
    void plainSeparatorAt(std::size_t pos)
    {
        if (m_count < MeasurementTable::kColumnCount)
            m_fields[std::size_t(m_count++)] = m_bytes.substr(m_fieldStart, pos - m_fieldStart);
        m_fieldStart = pos + 1;
    }

    void separatorAt(std::size_t pos)
    {
        closeField(pos);
        m_fieldStart = pos + 1;
    }

    // Text after the line's last separator, other than nothing, is one more
    // field: a spreadsheet writes separators between cells, not after each.
    void lineEndAt(std::size_t pos)
    {
        if (pos > m_fieldStart)
            closeField(pos);
    }

    // At a '"' that opens a field: when the field also ends with '"', its
    // text is what the quotes enclose, and the position of the closing quote
    // is returned; otherwise the quote is text and `open` is returned.
    std::size_t quoteAt(std::size_t open)
    {
        const std::size_t close = closingQuote(m_bytes, open);
        if (close == open)
            return open;
        m_quoted = true;
        return close;
    }

    void storeInto(MeasurementTable& table, int row) const
    {
        table.setCells(row, 0, m_fields.data(), m_count);
    }

  private:
    // A ';' between the quotes belongs to the field and "" stands for one '"';
    // the closing quote is followed by a separator or the line's end.
    static std::size_t closingQuote(std::string_view bytes, std::size_t open)
    {
        for (std::size_t pos = open + 1; pos < bytes.size(); ++pos) {
            const char ch = bytes[pos];
            if (ch == '\r' || ch == '\n')
                return open;
            if (ch != '"')
                continue;
            if (pos + 1 < bytes.size() && bytes[pos + 1] == '"') {
                ++pos;
                continue;
            }
            const bool fieldEnds = pos + 1 == bytes.size() || bytes[pos + 1] == kSeparator ||
                                   bytes[pos + 1] == '\r' || bytes[pos + 1] == '\n';
            return fieldEnds ? pos : open;
        }
        return open;
    }

    void closeField(std::size_t end)
    {
        const bool quoted = std::exchange(m_quoted, false);
        if (m_count >= MeasurementTable::kColumnCount)
            return;
        const auto column = std::size_t(m_count++);
        std::string_view text = m_bytes.substr(m_fieldStart, end - m_fieldStart);
        if (quoted)
            text = unquoted(text.substr(1, text.size() - 2), m_unquoted[column]);
        m_fields[column] = text;
    }

    static std::string_view unquoted(std::string_view inner, std::string& room)
    {
        if (inner.find('"') == std::string_view::npos)
            return inner;
        room.clear();
        for (std::size_t pos = 0; pos < inner.size(); ++pos) {
            room.push_back(inner[pos]);
            if (inner[pos] == '"')
                ++pos; // the second quote of a doubled pair
        }
        return room;
    }

    std::string_view m_bytes;
    std::array<std::string_view, MeasurementTable::kColumnCount> m_fields;
    std::array<std::string, MeasurementTable::kColumnCount> m_unquoted;
    int m_count = 0;
    std::size_t m_fieldStart = 0;
    bool m_quoted = false;
};

#ifdef __SSE2__
// Finds separators sixteen bytes at a time while sixteen bytes remain, up to
// the line's end or its first '"'; returns the position of either, or where
// it stopped.
std::size_t scanWide(std::string_view bytes, std::size_t pos, LineFields& fields)
{
    const __m128i separator = _mm_set1_epi8(kSeparator);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i quote = _mm_set1_epi8('"');
    for (; pos + 16 <= bytes.size(); pos += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + pos));
        unsigned separators = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, separator)));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf));
        const unsigned stops = unsigned(_mm_movemask_epi8(_mm_or_si128(ends, _mm_cmpeq_epi8(chunk, quote))));
        if (stops != 0)
            separators &= (stops & (0u - stops)) - 1; // only those before the first stop
        for (; separators != 0; separators &= separators - 1)
            fields.plainSeparatorAt(pos + std::size_t(__builtin_ctz(separators)));
        if (stops != 0)
            return pos + std::size_t(__builtin_ctz(stops));
    }
    return pos;
}
#endif

// One byte at a time from pos to the line's end, quotes included; returns
// the position of the line end (or bytes.size()).
std::size_t scanNarrow(std::string_view bytes, std::size_t pos, LineFields& fields)
{
    for (; pos < bytes.size(); ++pos) {
        const char ch = bytes[pos];
        if (ch == '\r' || ch == '\n')
            break;
        if (ch == kSeparator)
            fields.separatorAt(pos);
        else if (ch == '"' && pos == fields.fieldStart())
            pos = fields.quoteAt(pos);
    }
    return pos;
}

// Stores the fields of the line that starts at bytes[pos] into row `row` and
// returns the position of the byte that ends the line (or bytes.size()).
// Lines without '"' are found in wide steps.
std::size_t loadLine(MeasurementTable& table, int row, std::string_view bytes, std::size_t pos,
                     LineFields& fields)
{
    fields.startLine(pos);
#ifdef __SSE2__
    pos = scanWide(bytes, pos, fields);
#endif
    pos = scanNarrow(bytes, pos, fields);
    fields.lineEndAt(pos);
    fields.storeInto(table, row);
    return pos;
}

std::size_t skipLineBreak(std::string_view bytes, std::size_t pos)
{
    if (pos >= bytes.size())
        return pos;
    if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n')
        return pos + 2;
    return pos + 1;
}

// Stores the lines of bytes into rows firstRow.. and returns how many there
// were; text after the last break is one more line.
long long loadLines(MeasurementTable& table, long long firstRow, std::string_view bytes)
{
    LineFields fields(bytes);
    long long lines = 0;
    for (std::size_t pos = 0; pos < bytes.size(); ++lines) {
        const auto row = static_cast<int>(firstRow + lines);
        pos = skipLineBreak(bytes, loadLine(table, row, bytes, pos, fields));
    }
    return lines;
}

std::size_t firstBreakIn(std::string_view bytes)
{
    if (bytes.empty())
        return std::string_view::npos;
    const auto* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    const std::size_t end = lf ? std::size_t(lf - bytes.data()) : bytes.size();
    const auto* cr = static_cast<const char*>(std::memchr(bytes.data(), '\r', end));
    if (cr)
        return std::size_t(cr - bytes.data());
    return lf ? end : std::string_view::npos;
}

std::size_t lastBreakIn(std::string_view bytes)
{
    if (bytes.empty())
        return std::string_view::npos;
    const auto* lf = static_cast<const char*>(::memrchr(bytes.data(), '\n', bytes.size()));
    const std::size_t after = lf ? std::size_t(lf - bytes.data()) + 1 : 0;
    const auto* cr = static_cast<const char*>(::memrchr(bytes.data() + after, '\r', bytes.size() - after));
    if (cr)
        return std::size_t(cr - bytes.data());
    return lf ? after - 1 : std::string_view::npos;
}

constexpr std::size_t kWideCopy = 16;

// Writes each cell followed by ';'. Where both the row and the line have
// kWideCopy bytes left, a short cell is copied as kWideCopy bytes at once and
// the separator overwrites what came after it.
char* copyCells(char* out, const std::uint8_t* from, const std::uint8_t* end,
                const PackedRow::Lengths& lengths, bool slack)
{
    for (std::size_t n : lengths) {
        if (slack && n <= kWideCopy && std::size_t(end - from) >= kWideCopy)
            std::memcpy(out, from, kWideCopy);
        else
            PackedRow::copyExactly(out, from, n);
        out[n] = kSeparator;
        out += n + 1;
        from += n;
    }
    return out;
}

} // namespace

namespace MeasurementFile
{

std::size_t writeLine(const MeasurementTable& table, int row, char* out, std::size_t room)
{
    const std::uint8_t* packed = table.packedRow(row);
    if (!packed) {
        constexpr std::string_view kEmptyLine = ";;;;;;;;;;;\r\n";
        static_assert(kEmptyLine.size() == MeasurementTable::kColumnCount + kLineEnd.size());
        if (kEmptyLine.size() <= room)
            std::memcpy(out, kEmptyLine.data(), kEmptyLine.size());
        return kEmptyLine.size();
    }
    PackedRow::Lengths lengths;
    std::size_t cellBytes;
    const std::uint8_t* cells = packed + PackedRow::decodeShortLengths(packed, lengths, cellBytes);
    const std::size_t size = cellBytes + MeasurementTable::kColumnCount + kLineEnd.size();
    if (size > room)
        return size;
    out = copyCells(out, cells, cells + cellBytes, lengths, room - size >= kWideCopy);
    std::memcpy(out, kLineEnd.data(), kLineEnd.size());
    return size;
}

void serialize(const MeasurementTable& table, const std::function<void(std::string_view)>& write)
{
    // A small table takes a buffer of about its own size, not a whole piece.
    // The room past a piece lets the table copy short cells in wide steps.
    const std::size_t lineOverhead = std::size_t(MeasurementTable::kColumnCount) + kLineEnd.size();
    std::size_t capacity =
        std::min(kChunkSize, table.cellBytes() + std::size_t(table.rowCount()) * lineOverhead) + kChunkSlack;
    auto chunk = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t used = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        std::size_t size = writeLine(table, row, chunk.get() + used, capacity - used);
        if (size > capacity - used) {
            if (used > 0)
                write(std::string_view(chunk.get(), used));
            used = 0;
            if (size + kChunkSlack > capacity) {
                capacity = size + kChunkSlack;
                chunk = std::make_unique_for_overwrite<char[]>(capacity);
            }
            size = writeLine(table, row, chunk.get(), capacity);
        }
        used += size;
        if (used >= kChunkSize) {
            write(std::string_view(chunk.get(), used));
            used = 0;
        }
    }
    if (used > 0)
        write(std::string_view(chunk.get(), used));
}

std::string serialize(const MeasurementTable& table)
{
    std::string out;
    serialize(table, [&out](std::string_view chunk) { out.append(chunk); });
    return out;
}

long long load(MeasurementTable& table, std::string_view fileBytes)
{
    Loader loader(table);
    loader.append(fileBytes, true);
    return loader.finish();
}

void Loader::append(std::string_view piece, bool last)
{
    if (piece.empty()) {
        if (last)
            finishCarry();
        return;
    }
    if (std::exchange(m_afterCr, false) && piece.front() == '\n')
        piece.remove_prefix(1);
    piece = completeCarry(piece, last);
    const std::size_t lastBreak = lastBreakIn(piece);
    const std::size_t tail = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    m_lines += loadLines(m_table, m_lines, piece.substr(0, tail));
    if (!last && tail > 0 && tail == piece.size() && piece[lastBreak] == '\r')
        m_afterCr = true;
    if (last && m_carrySize == 0)
        m_lines += loadLines(m_table, m_lines, piece.substr(tail));
    else
        carry(piece.substr(tail));
    if (last)
        finishCarry();
}

void Loader::carry(std::string_view text)
{
    if (text.empty())
        return;
    if (m_carrySize + text.size() > m_carryCapacity) {
        const std::size_t capacity =
            std::max({m_carrySize + text.size(), 2 * m_carryCapacity, std::size_t(256)});
        PopulatedMemory::Bytes bigger = PopulatedMemory::allocate(capacity);
        if (m_carrySize > 0)
            std::memcpy(bigger.get(), m_carry.get(), m_carrySize);
        m_carry = std::move(bigger);
        m_carryCapacity = capacity;
    }
    std::memcpy(m_carry.get() + m_carrySize, text.data(), text.size());
    m_carrySize += text.size();
}

// A carried line ends at the piece's first break, if it has one.
std::string_view Loader::completeCarry(std::string_view piece, bool last)
{
    if (m_carrySize == 0)
        return piece;
    const std::size_t lineEnd = firstBreakIn(piece);
    if (lineEnd == std::string_view::npos) {
        carry(piece);
        return {};
    }
    carry(piece.substr(0, lineEnd));
    finishCarry();
    return skipBreak(piece.substr(lineEnd), last);
}

// A CR that ends the piece may be the first half of a CR LF.
std::string_view Loader::skipBreak(std::string_view piece, bool last)
{
    if (piece.front() == '\r') {
        if (piece.size() == 1) {
            m_afterCr = !last;
            return {};
        }
        if (piece[1] == '\n')
            return piece.substr(2);
    }
    return piece.substr(1);
}

void Loader::finishCarry()
{
    if (m_carrySize == 0)
        return;
    m_lines += loadLines(m_table, m_lines, {reinterpret_cast<const char*>(m_carry.get()), m_carrySize});
    m_carrySize = 0;
}

long long Loader::finish()
{
    finishCarry();
    m_table.setRowCount(m_lines);
    return m_lines;
}

long long Loader::finishComplete()
{
    m_carrySize = 0;
    if (m_lines > 0)
        m_table.setRowCount(m_lines);
    return m_lines;
}

} // namespace MeasurementFile
