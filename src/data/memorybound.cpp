#include "data/memorybound.h"

#include <limits>
#include <unistd.h>

namespace MemoryBound
{

std::size_t bytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::numeric_limits<std::size_t>::max();
    return std::size_t(pages) / 2 * std::size_t(pageSize);
}

} // namespace MemoryBound
