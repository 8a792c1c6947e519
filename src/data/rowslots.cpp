#include "data/rowslots.h"

#include <algorithm>
#include <cstring>

// Fresh memory is all zero bytes, which is nullptr for every slot.
void RowSlots::grow(std::size_t count)
{
    if (count <= m_size)
        return;
    if (count > m_capacity) {
        if (m_capacity < kChunkSlots)
            growFirstChunk(count);
        while (m_capacity < count) {
            m_chunks.push_back(PopulatedMemory::allocate(kChunkSlots * sizeof(std::uint8_t*)));
            m_capacity += kChunkSlots;
        }
    }
    m_size = count;
}

void RowSlots::growFirstChunk(std::size_t count)
{
    constexpr std::size_t kFirstSlots = 512;
    const std::size_t slots = std::min(kChunkSlots, std::max({count, 2 * m_capacity, kFirstSlots}));
    PopulatedMemory::Bytes bigger = PopulatedMemory::allocate(slots * sizeof(std::uint8_t*));
    if (m_size > 0)
        std::memcpy(bigger.get(), m_chunks.front().get(), m_size * sizeof(std::uint8_t*));
    if (m_chunks.empty())
        m_chunks.push_back(std::move(bigger));
    else
        m_chunks.front() = std::move(bigger);
    m_capacity = slots;
}
