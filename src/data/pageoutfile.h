#pragma once

#include "data/populatedmemory.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Where an append-only store moves memory it has filled and will only read:
// a file that has no name in its folder from the moment it is made, so it
// goes away with the program. What is moved is read back through a mapping
// of the file, which the system may drop from memory and read again, so a
// long-running program does not hold all of it.
class PageOutFile
{
  public:
    // The file is made in `directory` (created when missing) on the first
    // pageOut(); an empty directory pages nothing out.
    explicit PageOutFile(std::string directory);
    ~PageOutFile();
    PageOutFile(const PageOutFile&) = delete;
    PageOutFile& operator=(const PageOutFile&) = delete;

    // The bytes, written to the file and mapped back read-only; empty when
    // they could not be (no folder, a full disk): then the caller keeps its
    // own copy, and nothing more is paged out.
    PopulatedMemory::Bytes pageOut(const std::uint8_t* bytes, std::size_t size);

  private:
    bool open();
    void fail();

    std::string m_directory;
    int m_fd = -1;
    bool m_failed = false;
    std::uint64_t m_offset = 0;
};
