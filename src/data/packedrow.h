#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

// How one table row is packed into bytes: the lengths of its 11 cells as
// LEB128 varints, followed by the cells' bytes. A typical reading costs about
// 11 bytes more than its text.
namespace PackedRow
{

inline constexpr std::size_t kCells = 11;
using Lengths = std::array<std::size_t, kCells>;
using Cells = std::span<const std::string_view, kCells>;

// Returns the size of the lengths' varints; the cells' total size goes to cellBytes.
inline std::size_t decodeLengths(const std::uint8_t* row, Lengths& lengths, std::size_t& cellBytes)
{
    cellBytes = 0;
    std::size_t pos = 0;
    for (auto& length : lengths) {
        std::size_t value = 0;
        int shift = 0;
        std::uint8_t byte;
        do {
            byte = row[pos++];
            value |= std::size_t(byte & 0x7F) << shift;
            shift += 7;
        } while (byte & 0x80);
        length = value;
        cellBytes += value;
    }
    return pos;
}

// The usual row: cells under 128 bytes, each length one byte.
inline bool lengthsAreOneByteEach(const std::uint8_t* row)
{
    // A row always holds at least the 11 bytes read here.
    static_assert(kCells == 11);
    std::uint64_t head, tail;
    std::memcpy(&head, row, 8);
    std::memcpy(&tail, row + 3, 8);
    return ((head | tail) & 0x8080808080808080u) == 0;
}

// decodeLengths, checking first for the usual row. Kept apart from
// decodeLengths, which storing a row inlines.
inline std::size_t decodeShortLengths(const std::uint8_t* row, Lengths& lengths, std::size_t& cellBytes)
{
    if (!lengthsAreOneByteEach(row))
        return decodeLengths(row, lengths, cellBytes);
    cellBytes = 0;
    for (std::size_t c = 0; c < lengths.size(); ++c) {
        lengths[c] = row[c];
        cellBytes += row[c];
    }
    return lengths.size();
}

// One cell of a packed row, pointing into it; for the usual row (every
// length one byte) without decoding the other lengths' varints.
inline std::string_view cell(const std::uint8_t* row, std::size_t column)
{
    if (!lengthsAreOneByteEach(row)) {
        Lengths lengths;
        std::size_t cellBytes;
        std::size_t offset = decodeLengths(row, lengths, cellBytes);
        for (std::size_t c = 0; c < column; ++c)
            offset += lengths[c];
        return {reinterpret_cast<const char*>(row + offset), lengths[column]};
    }
    // Summed straight from the row: lengths stored to an array and read back
    // in wider words stall the load.
    std::size_t offset = kCells;
    for (std::size_t c = 0; c < column; ++c)
        offset += row[c];
    return {reinterpret_cast<const char*>(row + offset), row[column]};
}

// Copies n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as two words that
// overlap in the middle.
template <typename Word>
inline __attribute__((always_inline)) void copyOverlapping(char* to, const std::uint8_t* from, std::size_t n)
{
    Word head, tail;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
}

// Copies n bytes reading none past from + n: two overlapping loads cover any
// length up to twice their size, so a short cell costs no call to memcpy.
inline __attribute__((always_inline)) void copyExactly(char* to, const std::uint8_t* from, std::size_t n)
{
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        copyOverlapping<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        copyOverlapping<std::uint32_t>(to, from, n);
    } else if (n > 0) {
        to[0] = char(from[0]);
        to[n / 2] = char(from[n / 2]);
        to[n - 1] = char(from[n - 1]);
    }
}

// The bytes a row of these cells packs into.
std::size_t packedSize(Cells cells);
// Packs the cells at out, which has packedSize(cells) bytes.
void pack(Cells cells, std::uint8_t* out);
// The bytes a packed row takes.
std::size_t sizeOf(const std::uint8_t* row);
// The cells of a packed row, pointing into it.
std::array<std::string_view, kCells> unpack(const std::uint8_t* row);

} // namespace PackedRow
