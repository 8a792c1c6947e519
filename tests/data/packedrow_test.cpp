#include "data/packedrow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Cells of every length class: empty, one byte, the longest one-byte length
// (127), the shortest two-byte one (128), and a three-byte one.
std::vector<std::string> cellsShaped(std::size_t firstLength, std::size_t restLength)
{
    std::vector<std::string> cells(PackedRow::kCells, std::string(restLength, 'r'));
    cells[0] = std::string(firstLength, 'f');
    return cells;
}

} // namespace

TEST(PackedRow, aPackedRowKnowsItsSizeAndCells)
{
    const std::size_t lengths[] = {0, 1, 5, 127, 128, 300, 16384};
    for (const std::size_t first : lengths) {
        for (const std::size_t rest : lengths) {
            const std::vector<std::string> texts = cellsShaped(first, rest);
            std::vector<std::string_view> views(texts.begin(), texts.end());
            const PackedRow::Cells cells(views.data(), PackedRow::kCells);
            std::vector<std::uint8_t> row(PackedRow::packedSize(cells) + 16);
            PackedRow::pack(cells, row.data());
            EXPECT_EQ(PackedRow::sizeOf(row.data()), PackedRow::packedSize(cells))
                << "first " << first << ", rest " << rest;
            const auto unpacked = PackedRow::unpack(row.data());
            for (std::size_t c = 0; c < PackedRow::kCells; ++c) {
                ASSERT_EQ(unpacked[c], texts[c]) << "cell " << c;
                ASSERT_EQ(PackedRow::cell(row.data(), c), texts[c]) << "cell " << c;
            }
        }
    }
}
