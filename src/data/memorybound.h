#pragma once

#include <cstddef>

// The most memory the program lets the data it reads take: half the
// machine's physical memory, so that the data, the program and the system
// beside them fit. A file larger than this is not opened.
namespace MemoryBound
{

std::size_t bytes();

} // namespace MemoryBound
