#include "data/pageoutfile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

PageOutFile::PageOutFile(std::string directory)
    : m_directory(std::move(directory)), m_failed(m_directory.empty())
{
}

PageOutFile::~PageOutFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PageOutFile::open()
{
    std::error_code error;
    std::filesystem::create_directories(m_directory, error);
#ifdef O_TMPFILE
    m_fd = ::open(m_directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (m_fd < 0) {
        std::string name = m_directory + "/kestrova-log-XXXXXX";
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd >= 0)
            ::unlink(name.c_str());
    }
    return m_fd >= 0;
}

void PageOutFile::fail()
{
    m_failed = true;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

PopulatedMemory::Bytes PageOutFile::pageOut(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return {};
    if (m_failed || (m_fd < 0 && !open())) {
        fail();
        return {};
    }
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = ::pwrite(m_fd, bytes + written, size - written, off_t(m_offset + written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail();
            return {};
        }
        written += std::size_t(n);
    }
    PopulatedMemory::Bytes mapped = PopulatedMemory::mapFile(m_fd, m_offset, size);
    if (!mapped) {
        fail();
        return {};
    }
    const auto page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    m_offset += (size + page - 1) / page * page;
    return mapped;
}
