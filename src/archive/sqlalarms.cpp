/*
 * Judges a module's stored readings against its alarm rules and keeps the rules, each rule's
 * evaluator state, the raised and cleared events and their acknowledgements in SQL tables. On a
 * merge, evaluate() loads each rule's stored RuleState and runs one RuleEvaluator per rule over
 * the readings from the earliest unjudged time. It passes every Change to EventWriter and stores
 * the new states afterwards. Readings older than a rule had already judged are replayed once by
 * judgeHistoric into historic events. checkTime() drives the silence and clock rules, which need
 * no reading; a rule's key ("rule <id>" or "default <kind> T<sensor>") ties its state row to its
 * events.
 */
#include "archive/sqlalarms.h"

#include "alarm/ruleevaluator.h"
#include "archive/blockcodec.h"
#include "archive/storedblock.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>

namespace Archive::SqlAlarms
{
namespace
{

using Alarm::RuleState;

// A NULL column becomes nullopt, so an absent threshold or extreme stays distinct from 0.
std::optional<double> realOrNull(const SqlStatement& row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.real(column);
}

// Binds the value as its %.17g text, which carries enough digits to give back the same double, or
// binds NULL when there is none. It returns the statement so that binds can be chained.
SqlStatement& bindReal(SqlStatement& statement, int index, std::optional<double> value)
{
    if (!value)
        return statement.bindNull(index);
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", *value);
    return statement.bind(index, std::string_view(text));
}

// Only events of these kinds store the rule's threshold; for every other kind raise() writes NULL.
bool hasThreshold(Alarm::Kind kind)
{
    return kind == Alarm::Kind::Above || kind == Alarm::Kind::Below || kind == Alarm::Kind::Cumulative ||
           kind == Alarm::Kind::Clock;
}

// A default rule has no id, so it is keyed by kind and sensor. A default on sensor 3, for example,
// is keyed "default <kind name> T3", so two defaults of the same kind and sensor share one key and
// one state.
std::string defaultKey(const Alarm::Rule& rule)
{
    return std::string("default ") + Alarm::kindName(rule.kind) + " T" + std::to_string(rule.sensor);
}

// Returns nullopt when the rule has no state row, which is the case for a default that has never
// been evaluated; each caller decides what fresh state to start from.
std::optional<RuleState> storedState(SqlDb& db, long long moduleId, const std::string& key)
{
    SqlStatement find(db, "SELECT state FROM alarm_states WHERE module_id = ? AND rule = ?");
    find.bind(1, moduleId).bind(2, key);
    if (!find.step())
        return std::nullopt;
    return RuleState::fromText(find.text(0));
}

// Upserts one state per (module, rule key), overwriting the previous one.
void storeState(SqlDb& db, long long moduleId, const std::string& key, const Alarm::RuleState& state)
{
    SqlStatement store(db, "INSERT INTO alarm_states(module_id, rule, state) VALUES (?, ?, ?) "
                           "ON CONFLICT(module_id, rule) DO UPDATE SET state = excluded.state");
    store.bind(1, moduleId).bind(2, key).bind(3, state.toText()).run();
}

// Every reading of the module from `from` to `to` (both included), in time
// order, from blocks that can be read; a damaged hour is left out, as every
// reader leaves it.
template <typename Take>
void forEachReading(SqlDb& db, long long moduleId, ReadingTime::Seconds from, ReadingTime::Seconds to,
                    Take take)
{
    // A reversed range, or one that ends before time 0, yields nothing, because block ids cover
    // only non-negative times.
    if (to < from || to < 0)
        return;
    SqlStatement blocks(db,
                        "SELECT id, readings, crc, data FROM blocks WHERE id BETWEEN ? AND ? ORDER BY id");
    // The start is clamped to 0 and the end's block index to the 32-bit maximum. This keeps the
    // bounds valid ids of this module's blocks even for evaluate()'s open end (the largest Seconds
    // value).
    blocks.bind(1, blockId(moduleId, BlockCodec::blockOf(std::max<ReadingTime::Seconds>(from, 0))));
    blocks.bind(2, blockId(moduleId, std::min<ReadingTime::Seconds>(BlockCodec::blockOf(to), 0xFFFFFFFFll)));
    while (blocks.step()) {
        const StoredBlock block = StoredBlock::fromRow(blocks.integer(0), blocks, 1);
        if (block.damage())
            continue;
        BlockCodec::Reader reader(block.hour(), block.data);
        // A block holds a whole hour, so the first and last blocks may contain readings outside
        // from..to; each reading is filtered on its own.
        while (reader.next())
            if (reader.time() >= from && reader.time() <= to)
                take(reader.time(), reader.cells());
    }
}

// Writes one module's alarm events. Its four statements are prepared once and reset before each
// use, so a merge's many changes reuse them.
class EventWriter
{
  public:
    EventWriter(SqlDb& db, long long moduleId)
        : m_moduleId(moduleId),
          m_raise(
              db,
              (std::string(
                   "INSERT INTO alarm_events(module_id, rule, kind, level, sensor, threshold, "
                   "start, raised, extreme, historic, raised_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ") +
               db.dialect().nowUtc + ") RETURNING id")
                  .c_str()),
          m_open(db, "SELECT max(id) FROM alarm_events WHERE module_id = ? AND rule = ? AND cleared IS NULL "
                     "AND historic = 0"),
          m_clear(db, "UPDATE alarm_events SET cleared = ?, extreme = ? WHERE id = ?"),
          m_extreme(db, "UPDATE alarm_events SET extreme = ? WHERE id = ?")
    {
    }

    // An alarm of the rule's own evaluation: cleared and grown where the
    // rule's open alarm is.
    void write(const KeyedRule& keyed, const Alarm::Change& change, MergeCounts& counts)
    {
        if (change.type == Alarm::Change::Type::Raised) {
            raise(keyed, change, false, counts);
            return;
        }
        // The rule's open alarm is its newest non-historic event that has not been cleared. When
        // there is none, max(id) still returns one row holding NULL, hence the isNull test. The
        // statement is reset before update() writes, and an Extreme or Cleared change that finds
        // no open alarm is dropped.
        m_open.reset().bind(1, m_moduleId).bind(2, keyed.key);
        const bool found = m_open.step() && !m_open.isNull(0);
        const long long id = found ? m_open.integer(0) : 0;
        m_open.reset();
        if (found)
            update(id, change, counts);
    }

    // An alarm of readings older than the rule's own evaluation: `open` is
    // the one this pass raised and has not cleared.
    void writeHistoric(const KeyedRule& keyed, const Alarm::Change& change, std::optional<long long>& open,
                       MergeCounts& counts)
    {
        if (change.type == Alarm::Change::Type::Raised) {
            open = raise(keyed, change, true, counts);
            return;
        }
        // Historic alarms never match m_open's query, so the pass tracks its own open one. A
        // change that arrives with none open is ignored, and a Cleared change ends the open alarm.
        if (!open)
            return;
        update(*open, change, counts);
        if (change.type == Alarm::Change::Type::Cleared)
            open.reset();
    }

  private:
    // The threshold column is NULL for kinds that have none. step() rather than run() is used
    // because RETURNING yields the new id as a row, and that id is added to counts.raisedAlarms.
    long long raise(const KeyedRule& keyed, const Alarm::Change& change, bool historic, MergeCounts& counts)
    {
        const Alarm::Rule& rule = keyed.rule;
        m_raise.reset()
            .bind(1, m_moduleId)
            .bind(2, keyed.key)
            .bind(3, std::string_view(Alarm::kindName(rule.kind)));
        m_raise.bind(4, std::string_view(Alarm::levelName(rule.level))).bind(5, (long long)rule.sensor);
        bindReal(m_raise, 6, hasThreshold(rule.kind) ? std::optional(rule.threshold) : std::nullopt);
        m_raise.bind(7, change.start).bind(8, change.at);
        bindReal(m_raise, 9, change.extreme).bind(10, historic ? 1 : 0).step();
        const long long id = m_raise.integer(0);
        m_raise.reset();
        counts.raisedAlarms.push_back(id);
        return id;
    }

    // A Cleared change records the clearing reading's time and the final extreme, and lists the id
    // as cleared. Any other change only updates the extreme.
    void update(long long id, const Alarm::Change& change, MergeCounts& counts)
    {
        if (change.type == Alarm::Change::Type::Cleared) {
            m_clear.reset().bind(1, change.at);
            bindReal(m_clear, 2, change.extreme).bind(3, id).run();
            counts.clearedAlarms.push_back(id);
        } else {
            bindReal(m_extreme.reset(), 1, change.extreme).bind(2, id).run();
        }
    }

    long long m_moduleId;
    SqlStatement m_raise;
    SqlStatement m_open;
    SqlStatement m_clear;
    SqlStatement m_extreme;
};

// The rule over readings it never judged, from no state: the alarms are
// recorded as historic (listed, never notified); one still raised at the end
// of the readings stays without its clearing, which is not known.
void judgeHistoric(SqlDb& db, long long moduleId, EventWriter& writer, const KeyedRule& keyed,
                   const Period& period, int intervalSeconds, MergeCounts& counts)
{
    // A fresh evaluator with no stored state, so the replay starts from nothing. A sensor n is
    // read from cell 1+n, because cells 0 and 1 are the date and time (T1 is cell 2). A rule
    // without a sensor gets an empty Cell.
    Alarm::RuleEvaluator evaluator(keyed.rule);
    Report::CellReader reader;
    const int sensor = keyed.rule.sensor;
    std::vector<Alarm::Change> changes;
    std::optional<long long> open;
    forEachReading(db, moduleId, period.from, period.to, [&](ReadingTime::Seconds time, const Cells& cells) {
        changes.clear();
        evaluator.addReading(time,
                             sensor >= 1 && sensor <= Alarm::kSensors
                                 ? reader.read(cells[std::size_t(1 + sensor)])
                                 : Report::Cell{},
                             intervalSeconds, changes);
        for (const Alarm::Change& change : changes)
            writer.writeHistoric(keyed, change, open, counts);
    });
}

} // namespace

// Returns only the rules still in force (removed_at is NULL). A row whose kind or level name no
// longer parses is skipped, and a NULL threshold or hysteresis is read as 0.
std::vector<AlarmRuleEntry> rules(SqlDb& db, long long moduleId)
{
    SqlStatement select(db,
                        "SELECT id, kind, level, sensor, threshold, inclusive, below, delay, hysteresis, "
                        "budget, window_seconds, silence, fault_readings, set_at, reason FROM alarm_rules "
                        "WHERE module_id = ? AND removed_at IS NULL ORDER BY id");
    select.bind(1, moduleId);
    std::vector<AlarmRuleEntry> entries;
    while (select.step()) {
        const std::optional<Alarm::Kind> kind = Alarm::kindNamed(select.text(1));
        const std::optional<Alarm::Level> level = Alarm::levelNamed(select.text(2));
        if (!kind || !level)
            continue;
        AlarmRuleEntry entry;
        entry.id = select.integer(0);
        Alarm::Rule& rule = entry.rule;
        rule.kind = *kind;
        rule.level = *level;
        rule.sensor = int(select.integer(3));
        rule.threshold = realOrNull(select, 4).value_or(0);
        rule.inclusive = select.integer(5) != 0;
        rule.cumulativeBelow = select.integer(6) != 0;
        rule.delay = select.integer(7);
        rule.hysteresis = realOrNull(select, 8).value_or(0);
        rule.budget = select.integer(9);
        rule.window = select.integer(10);
        rule.silence = select.integer(11);
        rule.faultReadings = int(select.integer(12));
        entry.setAt = select.text(13);
        entry.reason = select.text(14);
        entries.push_back(entry);
    }
    return entries;
}

// Besides the rule row, this seeds the rule's state so that it judges only readings after
// lastReading. For example, with lastReading 1000 the state gets last 1000 and judgedFrom 1001. A
// later merge adding readings from 900 is then replayed by evaluate() over 900..1000 as historic.
// Without a last reading, the state starts empty.
long long addRule(SqlDb& db, long long moduleId, const Alarm::Rule& rule, const std::string& reason,
                  std::optional<ReadingTime::Seconds> lastReading)
{
    SqlStatement insert(db,
                        (std::string("INSERT INTO alarm_rules(module_id, kind, level, sensor, threshold, "
                                     "inclusive, below, delay, hysteresis, budget, window_seconds, silence, "
                                     "fault_readings, set_at, reason) VALUES "
                                     "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ") +
                         db.dialect().nowUtc + ", ?) RETURNING id")
                            .c_str());
    insert.bind(1, moduleId).bind(2, std::string_view(Alarm::kindName(rule.kind)));
    insert.bind(3, std::string_view(Alarm::levelName(rule.level))).bind(4, (long long)rule.sensor);
    bindReal(insert, 5, rule.threshold).bind(6, rule.inclusive ? 1 : 0).bind(7, rule.cumulativeBelow ? 1 : 0);
    bindReal(insert.bind(8, rule.delay), 9, rule.hysteresis).bind(10, rule.budget).bind(11, rule.window);
    insert.bind(12, rule.silence).bind(13, (long long)rule.faultReadings).bind(14, reason).step();
    const long long id = insert.integer(0);
    insert.reset();
    RuleState state;
    state.last = lastReading;
    if (lastReading)
        state.judgedFrom = *lastReading + 1;
    storeState(db, moduleId, "rule " + std::to_string(id), state);
    return id;
}

// Removal only stamps removed_at and the reason, so the row stays. changes() is nonzero only when
// a rule of this module that was still in force matched.
bool removeRule(SqlDb& db, long long moduleId, long long id, const std::string& reason)
{
    SqlStatement remove(db, (std::string("UPDATE alarm_rules SET removed_at = ") + db.dialect().nowUtc +
                             ", removed_reason = ? WHERE id = ? AND module_id = ? AND removed_at IS NULL")
                                .c_str());
    remove.bind(1, reason).bind(2, id).bind(3, moduleId).run();
    return db.changes() > 0;
}

// A NULL ?1 lists every module. The paused flag is computed at query time from the pauses covering
// the event's raised time, not stored. An unknown kind or level falls back to Above or Alarm.
std::vector<AlarmEvent> events(SqlDb& db, std::optional<long long> moduleId)
{
    SqlStatement select(db,
                        "SELECT e.id, m.name, e.rule, e.kind, e.level, e.sensor, e.threshold, e.start, "
                        "e.raised, e.cleared, e.extreme, e.historic, a.acknowledged_by, a.acknowledged_at, "
                        "a.comment, e.raised_at, EXISTS(SELECT 1 FROM alarm_pauses p WHERE p.module_id = "
                        "e.module_id AND e.raised BETWEEN p.from_time AND p.to_time) "
                        "FROM alarm_events e JOIN modules m ON m.id = e.module_id "
                        "LEFT JOIN alarm_acks a ON a.event_id = e.id "
                        "WHERE CAST(?1 AS BIGINT) IS NULL OR e.module_id = ?1 ORDER BY e.id");
    select.bind(1, moduleId);
    std::vector<AlarmEvent> out;
    while (select.step()) {
        AlarmEvent event;
        event.id = select.integer(0);
        event.module = select.text(1);
        event.rule = select.text(2);
        event.kind = Alarm::kindNamed(select.text(3)).value_or(Alarm::Kind::Above);
        event.level = Alarm::levelNamed(select.text(4)).value_or(Alarm::Level::Alarm);
        event.sensor = int(select.integer(5));
        event.threshold = realOrNull(select, 6);
        event.start = select.integer(7);
        event.raised = select.integer(8);
        if (!select.isNull(9))
            event.cleared = select.integer(9);
        event.extreme = realOrNull(select, 10);
        event.historic = select.integer(11) != 0;
        if (!select.isNull(12))
            event.acknowledgement = AlarmAcknowledgement{select.text(12), select.text(13), select.text(14)};
        event.raisedAt = select.text(15);
        event.paused = select.integer(16) != 0;
        out.push_back(event);
    }
    return out;
}

// Both counts come from one query, and a missing event is reported before an existing
// acknowledgement. Each event is acknowledged at most once from here.
Acknowledging acknowledge(SqlDb& db, long long id, const std::string& by, const std::string& comment)
{
    SqlStatement find(db, "SELECT (SELECT count(*) FROM alarm_events WHERE id = ?1), "
                          "(SELECT count(*) FROM alarm_acks WHERE event_id = ?1)");
    find.bind(1, id).step();
    const bool exists = find.integer(0) > 0;
    const bool acknowledged = find.integer(1) > 0;
    find.reset();
    if (!exists)
        return Acknowledging::NoSuchAlarm;
    if (acknowledged)
        return Acknowledging::AlreadyAcknowledged;
    SqlStatement insert(db, (std::string("INSERT INTO alarm_acks(event_id, acknowledged_by, acknowledged_at, "
                                         "comment) VALUES (?, ?, ") +
                             db.dialect().nowUtc + ", ?)")
                                .c_str());
    insert.bind(1, id).bind(2, by).bind(3, comment).run();
    return Acknowledging::Done;
}

// Lists the module's own rules first, then the defaults that rulesInForce keeps in force beside
// them (those flagged isDefault), each with its key.
std::vector<KeyedRule> keyedRules(const std::vector<AlarmRuleEntry>& own,
                                  const std::vector<Alarm::Rule>& defaults)
{
    std::vector<Alarm::Rule> ownRules;
    for (const AlarmRuleEntry& entry : own)
        ownRules.push_back(entry.rule);
    std::vector<KeyedRule> keyed;
    for (const AlarmRuleEntry& entry : own)
        keyed.push_back({"rule " + std::to_string(entry.id), entry.rule});
    for (const Alarm::Rule& rule : Alarm::rulesInForce(ownRules, defaults))
        if (rule.isDefault)
            keyed.push_back({defaultKey(rule), rule});
    return keyed;
}

std::vector<KeyedRule> rulesToJudge(SqlDb& db, long long moduleId, const std::vector<Alarm::Rule>& defaults)
{
    std::vector<KeyedRule> keyed = keyedRules(rules(db, moduleId), defaults);
    // A default replaced while its alarm was raised is judged on until that alarm clears.
    for (const Alarm::Rule& rule : defaults) {
        const std::string key = defaultKey(rule);
        // A default that has no stored state counts as not raised and is dropped.
        if (std::none_of(keyed.begin(), keyed.end(), [&key](const KeyedRule& k) { return k.key == key; }) &&
            storedState(db, moduleId, key).value_or(RuleState{}).raised)
            keyed.push_back({key, rule});
    }
    return keyed;
}

// Example: rule A has last 5000 and rule B has no state, with firstAdded 6000. B starts with last
// 5999, and from becomes min(6000, 5001) = 5001. So the single pass below begins at the earliest
// reading that any rule has not yet judged.
void evaluate(SqlDb& db, long long moduleId, const std::vector<KeyedRule>& rules,
              ReadingTime::Seconds firstAdded, ReadingTime::Seconds lastAdded, int intervalSeconds,
              MergeCounts& counts)
{
    std::vector<Alarm::RuleEvaluator> evaluators;
    EventWriter writer(db, moduleId);
    ReadingTime::Seconds from = firstAdded;
    for (const KeyedRule& keyed : rules) {
        std::optional<RuleState> state = storedState(db, moduleId, keyed.key);
        if (!state) {
            state = RuleState{};
            state->last = firstAdded - 1;
        }
        // Readings older than any the rule judged: judged once, as historic.
        if (state->judgedFrom && firstAdded < *state->judgedFrom) {
            judgeHistoric(db, moduleId, writer, keyed,
                          {firstAdded, std::min(lastAdded, *state->judgedFrom - 1)}, intervalSeconds, counts);
            // After the historic replay, the rule counts as having judged from firstAdded, so
            // these readings are not replayed again.
            state->judgedFrom = firstAdded;
        }
        if (state->last)
            from = std::min(from, *state->last + 1);
        evaluators.emplace_back(keyed.rule, *state);
    }
    std::vector<Alarm::Change> changes;
    // Each sensor's cell is read once a reading, whatever the number of its rules.
    Report::CellReader reader;
    // read[0] is never filled and stays an empty Cell, which is what a rule without a sensor is
    // given.
    std::array<Report::Cell, Alarm::kSensors + 1> read{};
    std::array<bool, Alarm::kSensors + 1> wanted{};
    // Only the sensors that some rule uses are parsed.
    for (const KeyedRule& keyed : rules)
        if (keyed.rule.sensor >= 1 && keyed.rule.sensor <= Alarm::kSensors)
            wanted[std::size_t(keyed.rule.sensor)] = true;
    forEachReading(db, moduleId, from, std::numeric_limits<ReadingTime::Seconds>::max(),
                   [&](ReadingTime::Seconds time, const Cells& cells) {
                       for (int sensor = 1; sensor <= Alarm::kSensors; ++sensor)
                           if (wanted[std::size_t(sensor)])
                               read[std::size_t(sensor)] = reader.read(cells[std::size_t(1 + sensor)]);
                       for (std::size_t i = 0; i < evaluators.size(); ++i) {
                           const int sensor = rules[i].rule.sensor;
                           changes.clear();
                           evaluators[i].addReading(
                               time,
                               sensor >= 1 && sensor <= Alarm::kSensors ? read[std::size_t(sensor)] : read[0],
                               intervalSeconds, changes);
                           for (const Alarm::Change& change : changes)
                               writer.write(rules[i], change, counts);
                       }
                   });
    // The states are stored only after every reading has been judged.
    for (std::size_t i = 0; i < evaluators.size(); ++i)
        storeState(db, moduleId, rules[i].key, evaluators[i].state());
}

// Only Silence rules are checked, plus Clock rules when a clock difference was read just now. A
// rule without state starts from an empty one, and its state is stored only when a change came.
// The ids are collected in a local MergeCounts.
AlarmChanges checkTime(SqlDb& db, long long moduleId, const std::vector<KeyedRule>& rules,
                       ReadingTime::Seconds now, std::optional<long long> clockDifferenceSeconds)
{
    EventWriter writer(db, moduleId);
    MergeCounts counts;
    std::vector<Alarm::Change> changes;
    for (const KeyedRule& keyed : rules) {
        const Alarm::Kind kind = keyed.rule.kind;
        if (kind != Alarm::Kind::Silence && !(kind == Alarm::Kind::Clock && clockDifferenceSeconds))
            continue;
        Alarm::RuleEvaluator evaluator(keyed.rule,
                                       storedState(db, moduleId, keyed.key).value_or(RuleState{}));
        changes.clear();
        if (kind == Alarm::Kind::Silence)
            evaluator.checkSilence(now, changes);
        else
            evaluator.checkClock(now, *clockDifferenceSeconds, changes);
        for (const Alarm::Change& change : changes)
            writer.write(keyed, change, counts);
        if (!changes.empty())
            storeState(db, moduleId, keyed.key, evaluator.state());
    }
    return {counts.raisedAlarms, counts.clearedAlarms};
}

} // namespace Archive::SqlAlarms
