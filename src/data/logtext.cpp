#include "data/logtext.h"

#include "data/cp1250.h"

#include <algorithm>
#include <array>

namespace
{

std::array<char16_t, 256> makeUnicodeTable()
{
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[std::size_t(b)] = Cp1250::toUnicode(static_cast<unsigned char>(b));
    return table;
}

} // namespace

std::size_t LogText::length() const
{
    return m_lines == 0 ? 0 : lineOffset(m_lines) - 1;
}

LogPosition LogText::end() const
{
    return m_lines == 0 ? LogPosition{} : LogPosition{m_lines - 1, lineLength(m_lines - 1)};
}

LogPosition LogText::clamp(LogPosition p) const
{
    if (p.line >= m_lines)
        return end();
    return {p.line, std::min(p.column, lineLength(p.line))};
}

std::size_t LogText::offsetOf(LogPosition p) const
{
    p = clamp(p);
    return m_lines == 0 ? 0 : lineOffset(p.line) + p.column;
}

LogPosition LogText::positionAt(std::size_t offset) const
{
    if (offset >= length())
        return end();
    // The last line that begins at or before the offset.
    std::size_t low = 0;
    std::size_t high = m_lines;
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (lineOffset(mid) <= offset)
            low = mid;
        else
            high = mid;
    }
    return {low, offset - lineOffset(low)};
}

void LogText::copy(std::size_t from, std::size_t to, char16_t* out) const
{
    static const std::array<char16_t, 256> unicode = makeUnicodeTable();
    to = std::min(to, length());
    if (from >= to)
        return;
    LogPosition p = positionAt(from);
    std::size_t left = to - from;
    while (left > 0) {
        const std::string_view line = m_store.line(p.line).substr(p.column);
        const std::size_t n = std::min(left, line.size());
        for (std::size_t i = 0; i < n; ++i)
            *out++ = unicode[static_cast<unsigned char>(line[i])];
        left -= n;
        if (left > 0) {
            *out++ = u'\n';
            --left;
        }
        p = {p.line + 1, 0};
    }
}
