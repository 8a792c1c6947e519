// Which notices a watch sends, cycle after cycle: raised and cleared once a
// channel, reminders until acknowledged, each escalation once.
#include "alarm/noticeplan.h"

#include <gtest/gtest.h>

namespace
{

using Alarm::DueNotice;
using Alarm::Notice;
using Alarm::NoticeSubject;
using Alarm::SentNotice;

} // namespace

namespace Alarm
{
void PrintTo(const DueNotice& due, std::ostream* out)
{
    *out << due.eventId << " " << due.channel << " " << noticeName(due.notice);
}
} // namespace Alarm

namespace
{

constexpr Alarm::HostSeconds kRaised = 1'000'000;

struct Case {
    const char* what;
    NoticeSubject alarm;
    std::vector<SentNotice> sent;
    Alarm::HostSeconds now;
    std::vector<DueNotice> due;
};

NoticeSubject alarm(bool cleared = false, bool acknowledged = false, bool quiet = false)
{
    return {7, kRaised, cleared, acknowledged, quiet};
}

SentNotice sent(const char* channel, Notice notice, Alarm::HostSeconds at)
{
    return {7, channel, notice, at};
}

TEST(NoticePlan, EachNoticeIsDueOnceAtItsTime)
{
    Alarm::NoticePolicy policy;
    policy.channels = {"mail", "command"};
    policy.remindEvery = 3600;
    policy.escalateAfter = {1800, 7200};
    const std::vector<Case> cases = {
        {"new: raised on each channel",
         alarm(),
         {},
         kRaised + 60,
         {{7, "mail", Notice::Raised}, {7, "command", Notice::Raised}}},
        {"told: nothing until a reminder is due",
         alarm(),
         {sent("mail", Notice::Raised, kRaised), sent("command", Notice::Raised, kRaised)},
         kRaised + 1799,
         {}},
        {"escalated once unacknowledged for its time",
         alarm(),
         {sent("mail", Notice::Raised, kRaised), sent("command", Notice::Raised, kRaised)},
         kRaised + 1800,
         {{7, "escalation 1", Notice::Escalation}}},
        {"reminded an interval after the last notice, escalated at most once a step",
         alarm(),
         {sent("mail", Notice::Raised, kRaised), sent("command", Notice::Raised, kRaised + 100),
          sent("escalation 1", Notice::Escalation, kRaised + 1800)},
         kRaised + 3650,
         {{7, "mail", Notice::Reminder}}},
        {"a reminder an interval after a reminder; the second escalation not yet",
         alarm(),
         {sent("mail", Notice::Raised, kRaised), sent("mail", Notice::Reminder, kRaised + 3600),
          sent("command", Notice::Raised, kRaised + 3600),
          sent("escalation 1", Notice::Escalation, kRaised + 1800)},
         kRaised + 7199,
         {}},
        {"cleared and still unacknowledged: told cleared, and reminded",
         alarm(true),
         {sent("mail", Notice::Raised, kRaised), sent("command", Notice::Raised, kRaised)},
         kRaised + 3600,
         {{7, "mail", Notice::Cleared},
          {7, "mail", Notice::Reminder},
          {7, "command", Notice::Cleared},
          {7, "command", Notice::Reminder},
          {7, "escalation 1", Notice::Escalation}}},
        {"raised and cleared between two cycles: both, in order",
         alarm(true),
         {},
         kRaised + 10,
         {{7, "mail", Notice::Raised},
          {7, "mail", Notice::Cleared},
          {7, "command", Notice::Raised},
          {7, "command", Notice::Cleared}}},
        {"acknowledged: no reminder, no escalation, its clearing still told where it was raised",
         alarm(true, true),
         {sent("mail", Notice::Raised, kRaised)},
         kRaised + 9000,
         {{7, "mail", Notice::Cleared}}},
        {"acknowledged before anybody was told: nothing", alarm(true, true), {}, kRaised + 9000, {}},
        {"historic or paused: never", alarm(false, false, true), {}, kRaised + 9000, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Alarm::dueNotices({c.alarm}, c.sent, policy, c.now), c.due) << c.what;
}

TEST(NoticePlan, WithoutRemindersNothingRepeats)
{
    Alarm::NoticePolicy policy;
    policy.channels = {"mail"};
    EXPECT_TRUE(Alarm::dueNotices({alarm()}, {sent("mail", Notice::Raised, kRaised)}, policy, kRaised + 99999)
                    .empty());
}

TEST(NoticePlan, HostTimesAsTheArchiveWritesThem)
{
    EXPECT_EQ(Alarm::utcSeconds("1970-01-02T00:00:01Z"), 86401);
    EXPECT_EQ(Alarm::utcSeconds("2026-12-13T02:10:00Z"), 1797127800);
    for (const char* wrong : {"", "2026-12-13 02:10:00", "2026-12-13T02:10:00", "2026-12-13T02:10:00+01"})
        EXPECT_FALSE(Alarm::utcSeconds(wrong)) << wrong;
}

} // namespace
