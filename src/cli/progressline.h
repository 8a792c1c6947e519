#pragma once

#include <chrono>
#include <cstdio>
#include <string>

// One line on a terminal that says how a download is going: rows, bytes and
// rate, redrawn in place at most ten times a second. It stays silent when
// its stream is no terminal (a cron job or a log file wants no such line).
class ProgressLine
{
  public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressLine(std::FILE* stream);
    // A line left unfinished by a failure is ended, so that the message comes on a line of its own.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool enabled() const { return m_enabled; }
    void update(long long rows, long long bytes);
    // Redraws with the final figures and ends the line.
    void finish(long long rows, long long bytes);

  private:
    void draw(long long rows, long long bytes, Clock::time_point now);

    std::FILE* m_stream;
    bool m_enabled;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    bool m_drawn = false;
    bool m_finished = false;
};
