#pragma once

#include "archive/hourlines.h"
#include "archive/record.h"
#include "archive/sqldb.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Archive
{

// A merge into the SQLite file: one write transaction from its start to
// commit(). Rows are gathered an hour at a time and each hour is merged
// with its stored block once the rows move on to another hour, so memory
// holds one hour whatever the number of rows.
class SqlMerge : public Merge
{
  public:
    // The record is asked for the alarm rules in force, inside the merge's transaction.
    SqlMerge(SqlDb& db, Record& record, const ImportSource& source);
    ~SqlMerge() override;

    void addRow(const Cells& cells) override;
    void addLine(std::string_view line) override;
    void addPresent(long long rows) override;
    void markCut() override { m_source.cut = true; }
    MergeCounts commit() override;

  private:
    struct Incoming {
        int second;
        std::size_t at;
        std::size_t size;
    };
    std::optional<ReadingTime::Seconds> timeOf(const Cells& cells);
    void flushLines();
    void addLineReading(std::string_view line);
    void createModule();
    bool linesPresent();
    void flushHour();
    bool mergeFast(std::string_view stored, bool exists);
    void mergeSlow(std::string_view stored);
    void keepDamagedHour();
    void storeBlock(std::string_view bytes, long long readings);
    // reason is NULL for a reading that differs from the archived one.
    void keepConflict(int second, std::string_view encoded, const char* reason);
    void noteAdded(int second);
    void appendEntry();
    void updateModule();
    void evaluateAlarms();
    bool changesTheRecord(bool settingsAreNew) const;
    bool settingsNew();
    void appendAuditEntries();
    void appendClockEntry();

    SqlDb& m_db;
    Record& m_record;
    ImportSource m_source;
    // 0 while the module is not in the archive.
    long long m_moduleId = 0;
    long long m_importId = 0;
    MergeCounts m_counts;
    bool m_open = false;
    // The hour being gathered and its rows in arrival order.
    long long m_hour = -1;
    std::string m_bytes;
    std::vector<Incoming> m_rows;
    bool m_ascending = true;
    // Lines of one hour, kept as they came while they may all be archived already.
    HourLines m_lines;
    std::string m_storedLines;
    std::string m_replayed;
    // The last date cell and its first second: rows come a day at a time.
    std::string m_date;
    std::optional<ReadingTime::Seconds> m_day;
    // The hours whose stored block this merge wrote, and the conflicts it stored.
    std::vector<long long> m_storedHours;
    long long m_conflictsStored = 0;
    long long m_firstAdded = -1;
    long long m_lastAdded = -1;
    std::unique_ptr<SqlStatement> m_load;
    std::unique_ptr<SqlStatement> m_store;
    std::unique_ptr<SqlStatement> m_conflict;
};

} // namespace Archive
