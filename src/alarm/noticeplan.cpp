/*
 * Works out which notices are due by comparing each alarm with the list of notices already sent,
 * without keeping any state of its own. dueNotices walks the alarms, skips quiet ones, lets
 * planChannel decide the raised, cleared and reminder notices for each ordinary channel, then adds
 * escalations for unacknowledged alarms. Every decision comes from lastSent, which scans the whole
 * sent list for one alarm, channel and set of kinds. A notice returned here stays due on the next
 * call until the caller adds it to the sent list.
 */
#include "alarm/noticeplan.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace Alarm
{
namespace
{

// Kept in the order of the Notice enum: noticeName indexes by the enum's value and noticeNamed
// turns the index back into it.
constexpr std::array<const char*, 4> kNoticeNames = {"raised", "cleared", "reminder", "escalation"};

// The latest notice of these kinds sent for the alarm on the channel.
std::optional<HostSeconds> lastSent(const std::vector<SentNotice>& sent, long long id,
                                    const std::string& channel, std::initializer_list<Notice> kinds)
{
    std::optional<HostSeconds> last;
    for (const SentNotice& notice : sent)
        if (notice.eventId == id && notice.channel == channel &&
            std::find(kinds.begin(), kinds.end(), notice.notice) != kinds.end())
            last = std::max(last.value_or(notice.sentAt), notice.sentAt);
    return last;
}

void planChannel(const NoticeSubject& alarm, const std::vector<SentNotice>& sent, const NoticePolicy& policy,
                 const std::string& channel, HostSeconds now, std::vector<DueNotice>& due)
{
    const std::optional<HostSeconds> raised = lastSent(sent, alarm.id, channel, {Notice::Raised});
    // An alarm acknowledged before any raised notice went out on this channel never gets one
    // there.
    const bool raisedNow = !raised && !alarm.acknowledged;
    if (raisedNow)
        due.push_back({alarm.id, channel, Notice::Raised});
    // A clearing is told only where a raising was sent or is being sent now, so an alarm raised
    // and cleared between two plans gets both notices, raised first.
    if (alarm.cleared && (raised || raisedNow) && !lastSent(sent, alarm.id, channel, {Notice::Cleared}))
        due.push_back({alarm.id, channel, Notice::Cleared});
    // A raising planned in this same call does not count, so the first reminder can only come on a
    // later call.
    if (!raised || alarm.acknowledged || !policy.remindEvery)
        return;
    // The raised notice found above guarantees a value here. Reminders count from the latest
    // raising or reminder: with remindEvery 3600, a reminder at 4600 and now 8200, 8200 − 4600 =
    // 3600 makes the next one due.
    const HostSeconds last = *lastSent(sent, alarm.id, channel, {Notice::Raised, Notice::Reminder});
    if (now - last >= *policy.remindEvery)
        due.push_back({alarm.id, channel, Notice::Reminder});
}

} // namespace

const char* noticeName(Notice notice)
{
    return kNoticeNames[std::size_t(notice)];
}

std::optional<Notice> noticeNamed(const std::string& name)
{
    for (std::size_t i = 0; i < kNoticeNames.size(); ++i)
        if (name == kNoticeNames[i])
            return Notice(i);
    return std::nullopt;
}

std::string escalationChannel(std::size_t index)
{
    // Index 0 gives "escalation 1".
    return "escalation " + std::to_string(index + 1);
}

std::vector<DueNotice> dueNotices(const std::vector<NoticeSubject>& alarms,
                                  const std::vector<SentNotice>& sent, const NoticePolicy& policy,
                                  HostSeconds now)
{
    std::vector<DueNotice> due;
    for (const NoticeSubject& alarm : alarms) {
        // A quiet alarm gets no notice at all, not even a clearing.
        if (alarm.quiet)
            continue;
        for (const std::string& channel : policy.channels)
            planChannel(alarm, sent, policy, channel, now, due);
        // Channel notices were planned above even when acknowledged, so that a clearing still goes
        // out. Escalations stop here.
        if (alarm.acknowledged)
            continue;
        for (std::size_t i = 0; i < policy.escalateAfter.size(); ++i) {
            const std::string channel = escalationChannel(i);
            // Counted from when the alarm was recorded, not from any notice. Each escalation goes
            // out at most once: with escalateAfter {1800, 7200}, at raisedAt + 2000 only
            // "escalation 1" is due.
            if (now - alarm.raisedAt >= policy.escalateAfter[i] &&
                !lastSent(sent, alarm.id, channel, {Notice::Escalation}))
                due.push_back({alarm.id, channel, Notice::Escalation});
        }
    }
    return due;
}

std::optional<HostSeconds> utcSeconds(const std::string& text)
{
    std::tm fields{};
    char zone = 0;
    // Only the exact 20-character form "YYYY-MM-DDTHH:MM:SSZ" is read, and the seventh character
    // matched must be 'Z'.
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &fields.tm_year, &fields.tm_mon,
                    &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &zone) != 7 ||
        zone != 'Z')
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0. timegm then reads the fields as UTC.
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    return HostSeconds(::timegm(&fields));
}

} // namespace Alarm
