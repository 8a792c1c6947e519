#include "cli/notifier.h"

#include "cli/alarmmail.h"
#include "cli/alarmtext.h"
#include "data/json.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace
{

// How long sendmail or a person's command may take before it is killed.
constexpr std::chrono::seconds kDeliveryTimeout{30};

const std::string kMail = "mail";
const std::string kCommand = "command";

// The alarm as alarms list --json gives it, and which notice this is.
std::string commandInput(const Archive::AlarmEvent& event, Alarm::Notice notice)
{
    std::string json = Alarm::eventJson(event);
    json.pop_back();
    return json + ", \"notice\": " + Json::string(Alarm::noticeName(notice)) + "}\n";
}

Alarm::NoticeSubject subjectOf(const Archive::AlarmEvent& event)
{
    Alarm::NoticeSubject subject;
    subject.id = event.id;
    subject.raisedAt = Alarm::utcSeconds(event.raisedAt).value_or(0);
    subject.cleared = event.cleared.has_value();
    subject.acknowledged = event.acknowledgement.has_value();
    subject.quiet = event.historic || event.paused;
    return subject;
}

} // namespace

Notifier::Notifier(NotificationSettings settings) : m_settings(std::move(settings))
{
    if (!m_settings.mails.empty())
        m_policy.channels.push_back(kMail);
    if (m_settings.command)
        m_policy.channels.push_back(kCommand);
    m_policy.remindEvery = m_settings.remindEvery;
    for (const EscalationStep& step : m_settings.escalations)
        m_policy.escalateAfter.push_back(step.after);
}

void Notifier::notify(Archive::Record& record, const std::string& module, Alarm::HostSeconds now)
{
    if (!m_settings.any())
        return;
    std::map<long long, Archive::AlarmEvent> events;
    std::vector<Alarm::NoticeSubject> subjects;
    for (Archive::AlarmEvent& event : record.alarmEvents(module)) {
        subjects.push_back(subjectOf(event));
        events.emplace(event.id, std::move(event));
    }
    std::vector<Alarm::SentNotice> sent;
    for (const Archive::AlarmNoticeEntry& entry : record.alarmNotices(module))
        sent.push_back(
            {entry.eventId, entry.channel, entry.notice, Alarm::utcSeconds(entry.sentAt).value_or(0)});
    // A clearing is not told where its raising could not be.
    std::set<std::pair<long long, std::string>> failed;
    for (const Alarm::DueNotice& due : Alarm::dueNotices(subjects, sent, m_policy, now)) {
        if (failed.count({due.eventId, due.channel}))
            continue;
        const Archive::AlarmEvent& event = events.at(due.eventId);
        const Delivery delivery = send(due.channel, event, due.notice, record.chainHead());
        if (delivery.delivered) {
            record.recordAlarmNotice(due.eventId, due.channel, due.notice);
            continue;
        }
        failed.insert({due.eventId, due.channel});
        std::fprintf(stderr,
                     "kestrova-cli: %s of alarm %lld: %s not delivered (%s); tried again next cycle.\n",
                     Alarm::noticeName(due.notice), due.eventId, channelText(due.channel).c_str(),
                     delivery.why.c_str());
    }
}

bool Notifier::test(const std::string& module)
{
    bool failed = false;
    const auto say = [&failed](const std::string& channel, const Delivery& delivery) {
        if (delivery.delivered) {
            std::printf("%s: delivered\n", channel.c_str());
        } else {
            std::fprintf(stderr, "kestrova-cli: %s: not delivered (%s).\n", channel.c_str(),
                         delivery.why.c_str());
            failed = true;
        }
    };
    if (!m_settings.mails.empty())
        say(channelText(kMail), mail(testMail(module, m_settings.mails)));
    if (m_settings.command)
        say(channelText(kCommand),
            deliver({*m_settings.command}, "{\"test\": true, \"module\": " + Json::string(module) + "}\n",
                    kDeliveryTimeout));
    for (std::size_t i = 0; i < m_settings.escalations.size(); ++i)
        say(channelText(Alarm::escalationChannel(i)),
            mail(testMail(module, m_settings.escalations[i].mails)));
    std::fflush(stdout);
    return !failed;
}

Delivery Notifier::send(const std::string& channel, const Archive::AlarmEvent& event, Alarm::Notice notice,
                        const std::string& chainHead)
{
    if (channel == kMail)
        return mail(alarmMail(event, notice, m_settings.mails, chainHead));
    if (channel == kCommand)
        return deliver({*m_settings.command}, commandInput(event, notice), kDeliveryTimeout);
    for (std::size_t i = 0; i < m_settings.escalations.size(); ++i)
        if (channel == Alarm::escalationChannel(i))
            return mail(alarmMail(event, notice, m_settings.escalations[i].mails, chainHead));
    return {false, "no such channel"};
}

Delivery Notifier::mail(const std::string& message)
{
    return deliver({m_settings.sendmail, "-t", "-oi"}, message, kDeliveryTimeout);
}

// "mail to jana@example.org petr@example.org", "command /usr/local/bin/sms".
std::string Notifier::channelText(const std::string& channel) const
{
    const auto mailTo = [](const std::vector<std::string>& addresses) {
        std::string text = "mail to";
        for (const std::string& address : addresses)
            text += " " + address;
        return text;
    };
    if (channel == kMail)
        return mailTo(m_settings.mails);
    if (channel == kCommand)
        return "command " + *m_settings.command;
    for (std::size_t i = 0; i < m_settings.escalations.size(); ++i)
        if (channel == Alarm::escalationChannel(i))
            return channel + " " + mailTo(m_settings.escalations[i].mails);
    return channel;
}
