#include "data/populatedmemory.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KESTROVA_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_PLAIN_HEAP 1
#endif
#endif

#ifndef KESTROVA_PLAIN_HEAP
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace PopulatedMemory
{

#ifdef KESTROVA_PLAIN_HEAP

void Release::operator()(std::uint8_t* bytes) const
{
    delete[] bytes;
}

Bytes allocate(std::size_t size)
{
    return Bytes(new std::uint8_t[size], Release{size});
}

void populate(void*, std::size_t) {}

#else

void Release::operator()(std::uint8_t* bytes) const
{
    ::munmap(bytes, size);
}

Bytes allocate(std::size_t size)
{
#ifdef MAP_POPULATE
    constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE;
#else
    constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS;
#endif
    void* bytes = ::mmap(nullptr, size == 0 ? 1 : size, PROT_READ | PROT_WRITE, kFlags, -1, 0);
    if (bytes == MAP_FAILED)
        throw std::bad_alloc();
    return Bytes(static_cast<std::uint8_t*>(bytes), Release{size == 0 ? 1 : size});
}

void populate(void* begin, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (std::uintptr_t(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(begin) + size) & ~(page - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)size;
#endif
}

#endif

} // namespace PopulatedMemory
