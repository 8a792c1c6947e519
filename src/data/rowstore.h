#pragma once

#include "data/packedrow.h"
#include "data/populatedmemory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Packed rows by index, kept in large blocks. A replaced row's bytes stay
// behind until there are as many of them as live bytes, then everything is
// copied into fresh blocks. So a row costs its bytes and one pointer, with no
// allocation of its own.
class RowStore
{
  public:
    RowStore() = default;
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;

    // Slots for rows 0..size()-1; a slot without a row holds nullptr.
    std::size_t size() const { return m_rows.size(); }
    const std::uint8_t* at(std::size_t row) const { return row < m_rows.size() ? m_rows[row] : nullptr; }
    void reserveSlots(std::size_t count);

    // Stores the packed cells at row (< size()); cells that are all empty
    // store no row. The cells may point into the row they replace.
    void store(std::size_t row, PackedRow::Cells cells);
    void clear(std::size_t row);

    std::size_t liveBytes() const { return m_liveBytes; }
    std::size_t arenaBytes() const { return m_arenaBytes; }

  private:
    std::uint8_t* allocate(std::size_t size);
    void release(std::uint8_t* row);
    void compactIfWasteful();

    std::vector<std::uint8_t*> m_rows;
    std::vector<PopulatedMemory::Bytes> m_blocks;
    std::uint8_t* m_free = nullptr;
    std::size_t m_room = 0;
    std::size_t m_liveBytes = 0;
    std::size_t m_wastedBytes = 0;
    std::size_t m_arenaBytes = 0;
};
