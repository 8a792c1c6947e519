/*
 * Implements Record over an SQL store that it owns, with the differences between SQLite and
 * PostgreSQL left to SqlDb. The integrity of the audit chain and the schema findings are both
 * worked out once, by the constructor, and then returned from cached members. Reading, merging,
 * alarm and audit calls all run against the same m_db.
 */
#pragma once

#include "archive/openmode.h"
#include "archive/record.h"
#include "archive/sqldb.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Archive
{

// The record in an SQL database whose tables are ready (sqliteschema.h,
// pgschema.h): one code for both stores, the differences in SqlDb.
class SqlRecord : public Record
{
  public:
    // findings: how the tables differ from Kestrova's, where the store was opened to be inspected.
    explicit SqlRecord(std::unique_ptr<SqlDb> db, std::vector<std::string> findings = {});

    // The returned merge keeps references to the store and to this record, so the record must
    // outlive it.
    std::unique_ptr<Merge> beginMerge(const ImportSource& source) override;
    std::unique_ptr<Lookahead> lookAhead(const std::string& module, Lookahead::LineSink pass) override;
    void readPeriod(const std::string& module, const Period& period, const ReadingSink& sink) override;
    long long readPeriodLines(const std::string& module, const Period& period,
                              const LineSink& write) override;
    long long countPeriod(const std::string& module, const Period& period) override;
    bool hasModule(const std::string& module) override;
    std::vector<ModuleSummary> modules() override;
    std::vector<ImportEntry> imports(const std::string& module) override;
    std::vector<Conflict> conflicts(const std::string& module, const Period& period = {}) override;
    void recordSettingsWrite(const SettingsWrite& write) override;
    std::vector<SettingsWrite> settingsWrites(const std::string& module) override;
    std::vector<DamagedHour> damagedHours() override;
    std::vector<AlarmRuleEntry> alarmRules(const std::string& module) override;
    long long addAlarmRule(const std::string& module, const Alarm::Rule& rule,
                           const std::string& reason) override;
    bool removeAlarmRule(const std::string& module, long long id, const std::string& reason) override;
    std::vector<AlarmEvent> alarmEvents(const std::string& module = {}) override;
    Acknowledging acknowledgeAlarm(long long id, const std::string& by, const std::string& comment) override;
    AlarmChanges checkAlarmTime(const std::string& module, ReadingTime::Seconds now,
                                std::optional<long long> clockDifferenceSeconds) override;
    void recordAlarmNotice(long long eventId, const std::string& channel, Alarm::Notice notice) override;
    std::vector<AlarmNoticeEntry> alarmNotices(const std::string& module) override;
    void pauseAlarms(const std::string& module, ReadingTime::Seconds from, ReadingTime::Seconds to,
                     const std::string& reason) override;
    std::vector<AlarmPause> alarmPauses(const std::string& module) override;
    void recordWatchCycle(const std::string& module, const std::string& outcome) override;
    void auditEntries(const AuditSink& take) override;
    Audit::Entry appendAudit(Audit::Entry entry) override;
    std::string chainHead() override;
    // This is the verdict of the walk made at construction. Audit entries appended since then are
    // not walked again here.
    std::optional<std::string> chainProblem() override { return m_chainProblem; }
    std::vector<std::string> schemaFindings() override { return m_schemaFindings; }

    // The reference stays valid as long as this record does, because the record owns the store.
    SqlDb& db() { return m_db; }

  private:
    // Each stored block that may hold readings of the period, in time order,
    // in one read transaction; take returns false to stop.
    using BlockSink = std::function<bool(ReadingTime::Seconds block, std::string_view bytes)>;
    // It begins its own read transaction only when none is open, so it can also run inside a
    // merge's write transaction.
    void forEachBlock(const std::string& module, const Period& period, const BlockSink& take);
    std::optional<long long> moduleId(const std::string& module);
    std::optional<ImportEntry> lastImport(long long moduleId);

    // This must stay declared before m_db, because m_db is initialised from *m_owned.
    std::unique_ptr<SqlDb> m_owned;
    SqlDb& m_db;
    std::optional<std::string> m_chainProblem;
    std::vector<std::string> m_schemaFindings;
};

} // namespace Archive
