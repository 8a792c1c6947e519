#pragma once

#include "data/logstore.h"

#include <compare>
#include <cstddef>

// A place in the status log's text: a line and a character in it. Every
// byte of code page 1250 is one character, so a column counts bytes as well.
struct LogPosition {
    std::size_t line = 0;
    std::size_t column = 0;
    auto operator<=>(const LogPosition&) const = default;
};

// The first lines of a log read as one text, the lines joined by a single
// line break and none after the last, as a reader copies or hears it.
// Offsets count characters of that text, line breaks included.
class LogText
{
  public:
    LogText(const LogStore& store, std::size_t lineCount) : m_store(store), m_lines(lineCount) {}

    std::size_t lineCount() const { return m_lines; }
    std::size_t lineLength(std::size_t line) const { return m_store.line(line).size(); }
    std::size_t length() const;
    // The place after the last character; {0, 0} for an empty log.
    LogPosition end() const;
    // Within the text: a line past the last becomes the end, a column past
    // its line's end that line's end.
    LogPosition clamp(LogPosition p) const;

    std::size_t offsetOf(LogPosition p) const;
    LogPosition positionAt(std::size_t offset) const;

    // Writes the characters of offsets [from, to) as UTF-16 to out, which
    // has room for to - from of them.
    void copy(std::size_t from, std::size_t to, char16_t* out) const;

  private:
    std::size_t lineOffset(std::size_t line) const { return m_store.bytesBefore(line) + line; }

    const LogStore& m_store;
    std::size_t m_lines;
};
