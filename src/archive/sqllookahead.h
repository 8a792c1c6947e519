#pragma once

#include "archive/record.h"
#include "archive/sqldb.h"

#include <map>
#include <optional>
#include <string>

namespace Archive
{

// Looks each hour up in the store when its first line comes (with the hours
// after it, a window at a time), every look a read of its own so that no
// lock is held between them, then follows the hour's lines along its stored
// lines: nothing is gathered or encoded.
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
    void loadWindow(long long hour);
    // Sets m_stored to the hour's stored lines; false when it has none that can be read.
    bool storedLines(long long hour);

    static constexpr long long kWindowHours = 64;
    struct Window {
        long long readings;
        std::optional<long long> crc;
        std::string data;
    };

    enum class Hour { None, Matching, Passing };
    long long m_moduleId;
    LineSink m_pass;
    SqlStatement m_load;
    std::map<long long, Window> m_window;
    long long m_windowFrom = 0;
    long long m_windowTo = 0;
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
