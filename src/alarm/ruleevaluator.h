#pragma once

#include "alarm/alarmrule.h"
#include "report/cellreader.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Alarm
{

// What an evaluation found for its rule.
struct Change {
    enum class Type { Raised, Cleared, Extreme };
    Type type = Type::Raised;
    // The first reading of the run beyond the threshold (silence: the last
    // reading before it; clock: when the difference was seen).
    Seconds start = 0;
    // The reading (or the time) at which it was raised or cleared, or the
    // reading that made the extreme.
    Seconds at = 0;
    // The value furthest beyond the threshold so far (°C; seconds for clock).
    std::optional<double> extreme;
};

// Where one rule's evaluation stands between two merges: a run that
// began in one download goes on in the next.
struct RuleState {
    // The last reading evaluated: readings at or before it are not again.
    std::optional<Seconds> last;
    // The first reading the rule judged (or would have, had there been
    // one): readings before it it never judged, and an import of older
    // readings judges them as historic, from where that import begins.
    std::optional<Seconds> judgedFrom;
    std::optional<Seconds> runStart;
    bool raised = false;
    std::optional<double> extreme;
    long long faultCount = 0;
    // Cumulative: the last reading waits for the next, whose time weighs it.
    struct Pending {
        Seconds time = 0;
        int interval = 0;
        bool beyond = false;
    };
    std::optional<Pending> pending;
    // Cumulative: the spans of time beyond the threshold within the window, [from, to).
    struct Span {
        Seconds from = 0;
        Seconds to = 0;
        bool operator==(const Span&) const = default;
    };
    std::deque<Span> spans;

    // One line of text that fromText reads back.
    std::string toText() const;
    static std::optional<RuleState> fromText(std::string_view text);
    bool operator==(const RuleState&) const;
};

// Evaluates one rule of a module, reading after reading in time order.
class RuleEvaluator
{
  public:
    explicit RuleEvaluator(Rule rule, RuleState state = {});

    // A reading of the module: the cell of the rule's sensor as the report
    // reads it (Report::CellReader; an empty cell when the rule has no
    // sensor) and the logging interval in force at its time (0 when not
    // known). A reading at or before the last one evaluated is not
    // evaluated: false.
    bool addReading(Seconds time, const Report::Cell& cell, int intervalSeconds,
                    std::vector<Change>& changes);
    // The same from the cell's text.
    bool addReading(Seconds time, std::string_view cell, int intervalSeconds, std::vector<Change>& changes)
    {
        return addReading(time, cell.empty() ? Report::Cell{} : Report::CellReader::readUncached(cell),
                          intervalSeconds, changes);
    }
    // Silence: the time now on the module's clock.
    void checkSilence(Seconds now, std::vector<Change>& changes);
    // Clock: the time now on the module's clock and the module clock's
    // difference from the computer's.
    void checkClock(Seconds now, long long differenceSeconds, std::vector<Change>& changes);

    const Rule& rule() const { return m_rule; }
    const RuleState& state() const { return m_state; }

  private:
    void evaluateThreshold(Seconds time, double value, std::vector<Change>& changes);
    void evaluateCumulative(Seconds time, std::optional<double> value, int interval,
                            std::vector<Change>& changes);
    void evaluateFault(Seconds time, bool number, std::vector<Change>& changes);
    bool beyond(double value) const;
    bool backInside(double value) const;
    void growExtreme(Seconds time, double value, std::vector<Change>& changes);
    void raise(Seconds at, std::vector<Change>& changes);
    void clear(Seconds at, std::vector<Change>& changes);

    Rule m_rule;
    RuleState m_state;
};

} // namespace Alarm
