#include "cli/progressline.h"

#include <unistd.h>

namespace
{

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

} // namespace

ProgressLine::ProgressLine(std::FILE* stream)
    : m_stream(stream), m_enabled(::isatty(::fileno(stream)) == 1), m_start(Clock::now())
{
}

ProgressLine::~ProgressLine()
{
    if (m_drawn && !m_finished)
        std::fputc('\n', m_stream);
}

void ProgressLine::update(long long rows, long long bytes)
{
    if (!m_enabled)
        return;
    const Clock::time_point now = Clock::now();
    if (m_drawn && now - m_lastDraw < kRedrawInterval)
        return;
    draw(rows, bytes, now);
}

void ProgressLine::finish(long long rows, long long bytes)
{
    if (!m_enabled)
        return;
    draw(rows, bytes, Clock::now());
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
    m_finished = true;
}

void ProgressLine::draw(long long rows, long long bytes, Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const double megabytes = double(bytes) / 1e6;
    const double rate = seconds > 0 ? megabytes / seconds : 0.0;
    // "\r" returns to the line's start, "\033[K" clears what a longer line left.
    std::fprintf(m_stream, "\r%lld rows, %.1f MB, %.1f MB/s\033[K", rows, megabytes, rate);
    std::fflush(m_stream);
    m_lastDraw = now;
    m_drawn = true;
}
