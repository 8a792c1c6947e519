#pragma once

#include "data/populatedmemory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The row pointers of a RowStore by index, in chunks of a huge page each:
// growing never copies the pointers already there, and a new chunk's pages
// are mapped in one call. Only the first chunk grows by doubling, up to a
// whole chunk, so that a small table holds little memory.
class RowSlots
{
  public:
    std::size_t size() const { return m_size; }
    std::uint8_t* operator[](std::size_t index) const { return chunk(index)[index & kIndexMask]; }
    std::uint8_t*& operator[](std::size_t index) { return chunk(index)[index & kIndexMask]; }
    // Grows to count slots (never shrinks); new slots hold nullptr.
    void grow(std::size_t count);

  private:
    static constexpr int kChunkShift = 18; // 2 MiB of pointers
    static constexpr std::size_t kChunkSlots = std::size_t(1) << kChunkShift;
    static constexpr std::size_t kIndexMask = kChunkSlots - 1;

    std::uint8_t** chunk(std::size_t index) const
    {
        return reinterpret_cast<std::uint8_t**>(m_chunks[index >> kChunkShift].get());
    }
    void growFirstChunk(std::size_t count);

    std::vector<PopulatedMemory::Bytes> m_chunks;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
