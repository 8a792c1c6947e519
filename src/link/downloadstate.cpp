#include "link/downloadstate.h"

#include <algorithm>

void DownloadState::startDownload()
{
    cursor = Cursor{};
    cellCarry.clear();
    rowHasMarks = false;
    stopped = Stop::None;
    dropPartialReply();
    rebase(2);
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
    if (cursor.row > limits.lastRow)
        stopped = Stop::LastRow;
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
