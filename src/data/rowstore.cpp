#include "data/rowstore.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{

constexpr std::size_t kFirstBlockSize = std::size_t(4) << 10;
constexpr std::size_t kBlockSize = std::size_t(2) << 20; // one huge page
// Rows larger than this get a block of their own.
constexpr std::size_t kLargeRow = kBlockSize / 4;
// Below this much waste the store is never compacted.
constexpr std::size_t kMinWasteToCompact = std::size_t(4) << 20;

} // namespace

RowStore::RowStore(RowStore&& other) noexcept
{
    *this = std::move(other);
}

// The source is left empty: its free pointer must not point into blocks it no longer owns.
RowStore& RowStore::operator=(RowStore&& other) noexcept
{
    if (this == &other)
        return *this;
    m_rows = std::exchange(other.m_rows, {});
    m_blocks = std::exchange(other.m_blocks, {});
    m_free = std::exchange(other.m_free, nullptr);
    m_room = std::exchange(other.m_room, 0);
    m_liveBytes = std::exchange(other.m_liveBytes, 0);
    m_wastedBytes = std::exchange(other.m_wastedBytes, 0);
    m_arenaBytes = std::exchange(other.m_arenaBytes, 0);
    return *this;
}

void RowStore::reserveSlots(std::size_t count)
{
    if (count > m_rows.size())
        m_rows.resize(count, nullptr);
}

void RowStore::store(std::size_t row, PackedRow::Cells cells)
{
    const bool empty = std::all_of(cells.begin(), cells.end(), [](auto text) { return text.empty(); });
    // The new row is written before the old one is released: the cells may
    // point into it, and allocating never moves a stored row.
    std::uint8_t* fresh = nullptr;
    if (!empty) {
        const std::size_t size = PackedRow::packedSize(cells);
        fresh = allocate(size);
        PackedRow::pack(cells, fresh);
        m_liveBytes += size;
    }
    release(m_rows[row]);
    m_rows[row] = fresh;
    compactIfWasteful();
}

void RowStore::clear(std::size_t row)
{
    if (row >= m_rows.size())
        return;
    release(m_rows[row]);
    m_rows[row] = nullptr;
}

std::uint8_t* RowStore::allocate(std::size_t size)
{
    if (size > kLargeRow) {
        m_blocks.push_back(PopulatedMemory::allocate(size));
        m_arenaBytes += size;
        return m_blocks.back().get();
    }
    if (size > m_room) {
        // Blocks grow with the table, so a small table holds little memory.
        const std::size_t blockSize = std::max(size, std::clamp(m_arenaBytes, kFirstBlockSize, kBlockSize));
        m_blocks.push_back(PopulatedMemory::allocate(blockSize));
        m_arenaBytes += blockSize;
        m_free = m_blocks.back().get();
        m_room = blockSize;
    }
    std::uint8_t* row = m_free;
    m_free += size;
    m_room -= size;
    return row;
}

void RowStore::release(std::uint8_t* row)
{
    if (!row)
        return;
    const std::size_t size = PackedRow::sizeOf(row);
    m_liveBytes -= size;
    m_wastedBytes += size;
}

void RowStore::compactIfWasteful()
{
    if (m_wastedBytes < kMinWasteToCompact || m_wastedBytes < m_liveBytes)
        return;
    RowStore fresh;
    fresh.m_rows.resize(m_rows.size(), nullptr);
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        if (!m_rows[r])
            continue;
        const std::size_t size = PackedRow::sizeOf(m_rows[r]);
        fresh.m_rows[r] = fresh.allocate(size);
        std::memcpy(fresh.m_rows[r], m_rows[r], size);
    }
    fresh.m_liveBytes = m_liveBytes;
    *this = std::move(fresh);
}
