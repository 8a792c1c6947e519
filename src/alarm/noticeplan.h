#pragma once

#include <optional>
#include <string>
#include <vector>

// Which notices of a module's alarms are due: one when raised, one when
// cleared, a reminder every so often until acknowledged, and each
// escalation once unacknowledged for its time. What was sent is kept in the
// archive, so that a watch that restarts neither repeats nor loses a notice.
namespace Alarm
{

enum class Notice { Raised, Cleared, Reminder, Escalation };

const char* noticeName(Notice notice);
std::optional<Notice> noticeNamed(const std::string& name);

// The host's time in seconds since 1970 (UTC).
using HostSeconds = long long;

// What the plan needs of an alarm.
struct NoticeSubject {
    long long id = 0;
    // When it was recorded, on the host's clock.
    HostSeconds raisedAt = 0;
    bool cleared = false;
    bool acknowledged = false;
    // Raised by old readings, or during a pause: listed, never notified.
    bool quiet = false;
};

struct SentNotice {
    long long eventId = 0;
    std::string channel;
    Notice notice = Notice::Raised;
    HostSeconds sentAt = 0;
};

struct NoticePolicy {
    // The channels that hear of every alarm ("mail", "command").
    std::vector<std::string> channels;
    // A reminder this long after the last notice on a channel; none without.
    std::optional<long long> remindEvery;
    // Each escalation's time after the alarm was recorded; its channel is
    // escalationChannel(i).
    std::vector<long long> escalateAfter;
};

std::string escalationChannel(std::size_t index);

struct DueNotice {
    long long eventId = 0;
    std::string channel;
    Notice notice = Notice::Raised;
    bool operator==(const DueNotice&) const = default;
};

// The notices due now, in the order of the alarms and, for each, raised
// before cleared. An acknowledged alarm is reminded and escalated no more,
// but its clearing is still told where its raising was.
std::vector<DueNotice> dueNotices(const std::vector<NoticeSubject>& alarms,
                                  const std::vector<SentNotice>& sent, const NoticePolicy& policy,
                                  HostSeconds now);

// "2026-12-13T02:10:00Z" as seconds since 1970; none for another text.
std::optional<HostSeconds> utcSeconds(const std::string& text);

} // namespace Alarm
