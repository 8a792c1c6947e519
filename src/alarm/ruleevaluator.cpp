/*
 * Judges one alarm rule reading by reading and reports what changed as Change records appended to
 * the caller's vector. addReading rejects readings that are not newer than the last one, then
 * passes the sensor's value to the threshold, cumulative or fault logic by the rule's kind.
 * Silence and clock rules are driven instead by checkSilence and checkClock. raise, clear and
 * growExtreme are the only places that emit changes, and clear also forgets the run's start and
 * extreme. All progress lives in RuleState, which toText and fromText turn into one line and back,
 * so a later merge resumes where the last one stopped.
 */
#include "alarm/ruleevaluator.h"

#include "report/readingweight.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Alarm
{
namespace
{

// The module's longest interval: what a reading weighs at most when the
// interval in force is not known.
constexpr int kLongestInterval = 30;
// Readings are tenths of a degree: a reading exactly at a threshold less the
// hysteresis must count as back inside, whatever the sum's last bit.
constexpr double kTolerance = 1e-9;

} // namespace

RuleEvaluator::RuleEvaluator(Rule rule, RuleState state) : m_rule(rule), m_state(std::move(state)) {}

bool RuleEvaluator::addReading(Seconds time, const Report::Cell& cell, int intervalSeconds,
                               std::vector<Change>& changes)
{
    // A reading at the same time as the last one is rejected too. last moves on for every accepted
    // reading, empty cells included.
    if (m_state.last && time <= *m_state.last)
        return false;
    m_state.last = time;
    if (!m_state.judgedFrom)
        m_state.judgedFrom = time;
    using CellKind = Report::Cell::Kind;
    const std::optional<double> value =
        cell.kind == CellKind::Number ? std::optional(cell.value) : std::nullopt;
    switch (m_rule.kind) {
    case Kind::Above:
    case Kind::Below:
        // A reading that is not a number neither breaks nor extends a run of an above or below
        // rule.
        if (value)
            evaluateThreshold(time, *value, changes);
        break;
    case Kind::Cumulative:
        evaluateCumulative(time, value, intervalSeconds, changes);
        break;
    case Kind::Fault:
        // Empty cells are skipped entirely, so they neither add to nor reset the count of readings
        // in a row that are not numbers.
        if (cell.kind != CellKind::Empty)
            evaluateFault(time, value.has_value(), changes);
        break;
    case Kind::Silence:
        // Any accepted reading ends a raised silence.
        if (m_state.raised)
            clear(time, changes);
        break;
    case Kind::Clock:
        break;
    }
    return true;
}

bool RuleEvaluator::beyond(double value) const
{
    const double t = m_rule.threshold;
    // A cumulative rule takes its direction from cumulativeBelow. With threshold 8, a reading of
    // exactly 8 is beyond only when the rule is inclusive.
    const bool below =
        m_rule.kind == Kind::Below || (m_rule.kind == Kind::Cumulative && m_rule.cumulativeBelow);
    if (below)
        return m_rule.inclusive ? value <= t : value < t;
    return m_rule.inclusive ? value >= t : value > t;
}

// Back inside by at least the hysteresis; without one, simply no longer beyond.
bool RuleEvaluator::backInside(double value) const
{
    const double t = m_rule.threshold;
    const double h = m_rule.hysteresis;
    if (h <= 0)
        return !beyond(value);
    // With t = 2 and h = 0.5, a below rule clears at 2.5 but not at 2.4. Above and cumulative
    // rules clear at t − h, for example 7.5 for t = 8.
    if (m_rule.kind == Kind::Below)
        return value >= t + h - kTolerance;
    return value <= t - h + kTolerance;
}

void RuleEvaluator::growExtreme(Seconds time, double value, std::vector<Change>& changes)
{
    const bool below =
        m_rule.kind == Kind::Below || (m_rule.kind == Kind::Cumulative && m_rule.cumulativeBelow);
    // Keeps the highest value for above and the lowest for below. An equal value does not replace
    // the extreme and emits nothing.
    if (m_state.extreme && (below ? value >= *m_state.extreme : value <= *m_state.extreme))
        return;
    m_state.extreme = value;
    // Before raising, the extreme travels in the Raised change itself, so a separate Extreme
    // change is emitted only once the alarm is up.
    if (m_state.raised)
        changes.push_back({Change::Type::Extreme, *m_state.runStart, time, value});
}

void RuleEvaluator::raise(Seconds at, std::vector<Change>& changes)
{
    m_state.raised = true;
    // Every caller sets runStart before calling this, so the dereference always finds a value.
    changes.push_back({Change::Type::Raised, *m_state.runStart, at, m_state.extreme});
}

void RuleEvaluator::clear(Seconds at, std::vector<Change>& changes)
{
    // Falls back to the clearing time when no run start is held.
    changes.push_back({Change::Type::Cleared, m_state.runStart.value_or(at), at, m_state.extreme});
    m_state.raised = false;
    m_state.runStart.reset();
    m_state.extreme.reset();
}

// A gap between readings neither breaks nor clears a run: only readings do.
void RuleEvaluator::evaluateThreshold(Seconds time, double value, std::vector<Change>& changes)
{
    // A reading within the hysteresis band, neither back inside nor beyond, keeps the alarm raised
    // and emits nothing.
    if (m_state.raised) {
        if (backInside(value))
            clear(time, changes);
        else if (beyond(value))
            growExtreme(time, value, changes);
        return;
    }
    // A reading inside before the alarm is raised breaks the run, so the delay starts over.
    if (!beyond(value)) {
        m_state.runStart.reset();
        m_state.extreme.reset();
        return;
    }
    if (!m_state.runStart)
        m_state.runStart = time;
    growExtreme(time, value, changes);
    // With delay 600 and readings beyond at 1000, 1300 and 1600, the alarm is raised at 1600. A
    // delay of 0 raises at the first reading beyond.
    if (time - *m_state.runStart >= m_rule.delay)
        raise(time, changes);
}

// Each reading stands for the time to the next, so it is weighed when the
// next comes; the window is then the time up to that next reading.
void RuleEvaluator::evaluateCumulative(Seconds time, std::optional<double> value, int interval,
                                       std::vector<Change>& changes)
{
    // The previous reading, if it was beyond, is weighed by Report::readingWeight from its gap to
    // this reading and its interval. A span that ends exactly at that reading's time is extended
    // rather than followed by a new one.
    if (const std::optional<RuleState::Pending> pending = m_state.pending; pending && pending->beyond) {
        const Seconds weight = Report::readingWeight(time - pending->time, pending->interval);
        if (weight > 0) {
            if (!m_state.spans.empty() && m_state.spans.back().to == pending->time)
                m_state.spans.back().to = pending->time + weight;
            else
                m_state.spans.push_back({pending->time, pending->time + weight});
        }
    }
    const bool isBeyond = value && beyond(*value);
    // An unknown interval (0) is stored as kLongestInterval, so a pending interval is always
    // positive.
    m_state.pending = RuleState::Pending{time, interval > 0 ? interval : kLongestInterval, isBeyond};
    const Seconds windowStart = time - m_rule.window;
    // With window 3600 and time 10000, the window starts at 6400. Spans ending at or before 6400
    // drop out, and a span [6000, 6500) is trimmed to [6400, 6500) and counts 100 s.
    while (!m_state.spans.empty() && m_state.spans.front().to <= windowStart)
        m_state.spans.pop_front();
    if (!m_state.spans.empty() && m_state.spans.front().from < windowStart)
        m_state.spans.front().from = windowStart;
    Seconds total = 0;
    for (const RuleState::Span& span : m_state.spans)
        total += span.to - span.from;
    if (isBeyond) {
        if (!m_state.runStart)
            m_state.runStart = time;
        growExtreme(time, *value, changes);
    }
    // The total > 0 test keeps a budget of 0 from raising with no spans, since front() needs one.
    // On raising, the run is dated from the earliest span still in the window.
    if (!m_state.raised && total >= m_rule.budget && total > 0) {
        m_state.runStart = m_state.spans.front().from;
        raise(time, changes);
    } else if (m_state.raised && total < m_rule.budget) {
        clear(time, changes);
    } else if (!m_state.raised && total == 0 && !isBeyond) {
        m_state.runStart.reset();
        m_state.extreme.reset();
    }
}

void RuleEvaluator::evaluateFault(Seconds time, bool number, std::vector<Change>& changes)
{
    if (number) {
        m_state.faultCount = 0;
        if (m_state.raised)
            clear(time, changes);
        m_state.runStart.reset();
        return;
    }
    // The run starts at the first reading in a row that is not a number. With faultReadings 3, the
    // third such reading raises; later ones do not raise again until a number clears the alarm.
    if (m_state.faultCount++ == 0)
        m_state.runStart = time;
    if (!m_state.raised && m_state.faultCount >= m_rule.faultReadings)
        raise(time, changes);
}

void RuleEvaluator::checkSilence(Seconds now, std::vector<Change>& changes)
{
    // Raised only after at least one reading, and only when the gap is strictly longer than the
    // limit. Only the next reading clears it, in addReading.
    if (m_rule.kind != Kind::Silence || m_state.raised || !m_state.last ||
        now - *m_state.last <= m_rule.silence)
        return;
    // The run is dated from the last reading before the silence.
    m_state.runStart = *m_state.last;
    raise(now, changes);
}

void RuleEvaluator::checkClock(Seconds now, long long differenceSeconds, std::vector<Change>& changes)
{
    if (m_rule.kind != Kind::Clock)
        return;
    // The absolute value treats a clock ahead and a clock behind alike. The extreme tracks the
    // largest difference seen while raised.
    const double difference = double(std::llabs(differenceSeconds));
    // A difference equal to the threshold neither raises nor keeps the alarm raised; inclusive
    // plays no part here.
    if (difference > m_rule.threshold) {
        if (!m_state.raised) {
            m_state.runStart = now;
            m_state.extreme = difference;
            raise(now, changes);
        } else if (difference > m_state.extreme.value_or(0)) {
            m_state.extreme = difference;
            changes.push_back({Change::Type::Extreme, *m_state.runStart, now, difference});
        }
    } else if (m_state.raised) {
        clear(now, changes);
    }
}

namespace
{

std::string number(double value)
{
    char text[32];
    // Seventeen significant digits so that fromText reads back the same double.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

template <typename T> bool readNumber(std::string_view text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12x" is rejected.
    return error == std::errc() && end == text.data() + text.size();
}

// Splits "a,b,c" at the separator.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    // An empty text gives one empty part, and "a,,b" gives three parts.
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    parts.push_back(text);
    return parts;
}

} // namespace

std::string RuleState::toText() const
{
    // For example "raised=1 fault=0 last=1600 from=1000 run=1000 extreme=9.5".
    std::string text = "raised=" + std::string(raised ? "1" : "0") + " fault=" + std::to_string(faultCount);
    if (last)
        text += " last=" + std::to_string(*last);
    if (judgedFrom)
        text += " from=" + std::to_string(*judgedFrom);
    if (runStart)
        text += " run=" + std::to_string(*runStart);
    if (extreme)
        text += " extreme=" + number(*extreme);
    if (pending)
        text += " pending=" + std::to_string(pending->time) + "," + std::to_string(pending->interval) + "," +
                (pending->beyond ? "1" : "0");
    if (!spans.empty()) {
        text += " spans=";
        for (const Span& span : spans)
            text += std::to_string(span.from) + "," + std::to_string(span.to - span.from) + ";";
        // Drops the trailing ';'.
        text.pop_back();
    }
    return text;
}

std::optional<RuleState> RuleState::fromText(std::string_view text)
{
    RuleState state;
    // An empty text gives one field without '=', so it is rejected like any other malformed field.
    for (const std::string_view field : split(text, ' ')) {
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = field.substr(0, equals);
        const std::string_view value = field.substr(equals + 1);
        bool read = false;
        Seconds whole = 0;
        // A key that matches no branch leaves read false and rejects the whole text. So does a
        // known key whose number does not parse, because the else-if chain then finds no match.
        if (key == "raised") {
            read = value == "0" || value == "1";
            state.raised = value == "1";
        } else if (key == "fault") {
            read = readNumber(value, state.faultCount) && state.faultCount >= 0;
        } else if (key == "last" && (read = readNumber(value, whole))) {
            state.last = whole;
        } else if (key == "from" && (read = readNumber(value, whole))) {
            state.judgedFrom = whole;
        } else if (key == "run" && (read = readNumber(value, whole))) {
            state.runStart = whole;
        } else if (key == "extreme") {
            double extreme = 0;
            // A value that is not finite is rejected.
            read = readNumber(value, extreme) && std::isfinite(extreme);
            state.extreme = extreme;
        } else if (key == "pending") {
            const std::vector<std::string_view> parts = split(value, ',');
            Pending pending;
            read = parts.size() == 3 && readNumber(parts[0], pending.time) &&
                   readNumber(parts[1], pending.interval) && pending.interval > 0 &&
                   (parts[2] == "0" || parts[2] == "1");
            pending.beyond = read && parts[2] == "1";
            state.pending = pending;
        } else if (key == "spans") {
            read = true;
            for (const std::string_view part : split(value, ';')) {
                const std::vector<std::string_view> ends = split(part, ',');
                Span span;
                Seconds length = 0;
                read = read && ends.size() == 2 && readNumber(ends[0], span.from) &&
                       readNumber(ends[1], length) && length > 0;
                span.to = span.from + length;
                state.spans.push_back(span);
            }
        }
        if (!read)
            return std::nullopt;
    }
    return state;
}

bool RuleState::operator==(const RuleState& other) const
{
    // Pending has no operator==, so its fields are compared one by one.
    const auto samePending = [](const std::optional<Pending>& a, const std::optional<Pending>& b) {
        return a.has_value() == b.has_value() &&
               (!a || (a->time == b->time && a->interval == b->interval && a->beyond == b->beyond));
    };
    return last == other.last && judgedFrom == other.judgedFrom && runStart == other.runStart &&
           raised == other.raised && extreme == other.extreme && faultCount == other.faultCount &&
           samePending(pending, other.pending) && spans == other.spans;
}

} // namespace Alarm
