#pragma once

#include "alarm/noticeplan.h"
#include "archive/record.h"
#include "cli/delivery.h"
#include "cli/watchline.h"

#include <string>

// Tells people of a module's alarms through the watching machine's own
// channels: e-mail through sendmail, a person's command, the escalation lists.
class Notifier
{
  public:
    explicit Notifier(NotificationSettings settings);

    // Delivers each notice due now of the module's alarms (Alarm::dueNotices)
    // and records each one delivered in the archive; a delivery that fails is
    // said on standard error and is due again next time.
    void notify(Archive::Record& record, const std::string& module, Alarm::HostSeconds now);
    // A test message through every channel, each said on standard output
    // (delivered) or standard error (why not); false when one failed.
    bool test(const std::string& module);

  private:
    Delivery send(const std::string& channel, const Archive::AlarmEvent& event, Alarm::Notice notice,
                  const std::string& chainHead);
    // Through sendmail, which takes the addressees from the message's headers.
    Delivery mail(const std::string& message);
    std::string channelText(const std::string& channel) const;

    NotificationSettings m_settings;
    Alarm::NoticePolicy m_policy;
};
