#include "link/downloadstate.h"

#include <algorithm>

void DownloadState::startDownload()
{
    cursor = Cursor{};
    cellCarry.clear();
    cellCut = false;
    rowLogBytes = 0;
    rowHasMarks = false;
    dropPartialReply();
    rebase(2);
}

// The carry takes room for the whole bound when it first outgrows what it
// has, so that a cell arriving over many read events is never copied to a
// larger buffer again and again.
bool DownloadState::carry(std::string_view text)
{
    const std::size_t room = kMaxCellBytes - std::min(kMaxCellBytes, cellCarry.size());
    const bool whole = text.size() <= room;
    if (!whole)
        text = text.substr(0, room);
    if (cellCarry.size() + text.size() > cellCarry.capacity())
        cellCarry.reserve(kMaxCellBytes);
    cellCarry.append(text);
    return whole;
}

void DownloadState::rebase(long long lines)
{
    m_rowBase = std::max(0LL, lines);
    m_lineFeeds = 0;
    m_lastLineEmpty = false;
}

void DownloadState::countLineFeed(bool emptyLine)
{
    ++m_lineFeeds;
    m_lastLineEmpty = emptyLine;
}

// Every row whose line feed has arrived shows, however TCP cut the stream:
// the first row fills the empty row 1 that the reset left, each further line
// feed adds one, and the module's closing empty line is no row.
std::optional<long long> DownloadState::rowCount() const
{
    if (m_lineFeeds == 0)
        return std::nullopt;
    return std::max(1LL, m_rowBase + m_lineFeeds - 1 - (m_lastLineEmpty ? 1 : 0));
}
