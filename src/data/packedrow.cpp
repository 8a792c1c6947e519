#include "data/packedrow.h"

namespace PackedRow
{
namespace
{

std::size_t varintSize(std::size_t value)
{
    std::size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

std::uint8_t* encodeVarint(std::uint8_t* out, std::size_t value)
{
    while (value >= 0x80) {
        *out++ = std::uint8_t(value | 0x80);
        value >>= 7;
    }
    *out++ = std::uint8_t(value);
    return out;
}

} // namespace

std::size_t packedSize(Cells cells)
{
    std::size_t size = 0;
    for (auto text : cells)
        size += varintSize(text.size()) + text.size();
    return size;
}

void pack(Cells cells, std::uint8_t* out)
{
    for (auto text : cells)
        out = encodeVarint(out, text.size());
    for (auto text : cells) {
        copyExactly(reinterpret_cast<char*>(out), reinterpret_cast<const std::uint8_t*>(text.data()),
                    text.size());
        out += text.size();
    }
}

std::size_t sizeOf(const std::uint8_t* row)
{
    // A table that is replaced row by row asks this of every old row.
    if (lengthsAreOneByteEach(row)) {
        std::size_t size = kCells;
        for (std::size_t c = 0; c < kCells; ++c)
            size += row[c];
        return size;
    }
    Lengths lengths;
    std::size_t cellBytes;
    const std::size_t header = decodeLengths(row, lengths, cellBytes);
    return header + cellBytes;
}

std::array<std::string_view, kCells> unpack(const std::uint8_t* row)
{
    std::array<std::string_view, kCells> cells;
    Lengths lengths;
    std::size_t cellBytes;
    std::size_t offset = decodeShortLengths(row, lengths, cellBytes);
    for (std::size_t c = 0; c < kCells; ++c) {
        cells[c] = {reinterpret_cast<const char*>(row + offset), lengths[c]};
        offset += lengths[c];
    }
    return cells;
}

} // namespace PackedRow
