#pragma once

#include "archive/record.h"
#include "archive/sqldb.h"

#include <string>

namespace Archive
{

// Looks each hour up in the file when its first line comes, every look a
// read of its own so that no lock is held between them, then follows the
// hour's lines along its stored lines: nothing is gathered or encoded.
class SqlLookahead : public Lookahead
{
  public:
    SqlLookahead(SqlDb& db, long long moduleId, LineSink pass);

    void addLine(std::string_view line) override;
    void finish() override { endHour(); }
    long long present() const override { return m_present; }

  private:
    void beginHour(std::string_view line);
    void follow(std::string_view line);
    void endHour();
    // Hands on the stored lines matched so far: the hour is not archived whole.
    void passMatched();

    enum class Hour { None, Matching, Passing };
    long long m_moduleId;
    LineSink m_pass;
    SqlStatement m_load;
    Hour m_hour = Hour::None;
    // "dd.mm.yy;HH:" of the hour's lines.
    std::string m_prefix;
    // The hour's stored lines, and how far the received ones matched them.
    std::string m_stored;
    std::size_t m_matched = 0;
    long long m_matchedLines = 0;
    long long m_present = 0;
};

} // namespace Archive
