#pragma once

#include "alarm/noticeplan.h"
#include "archive/record.h"

#include <string>
#include <string_view>
#include <vector>

// The e-mails of alarms, as `sendmail -t -oi` takes them: headers, a blank
// line, the body; UTF-8 throughout, headers that are not ASCII as RFC 2047
// encoded words.

using AlarmNotice = Alarm::Notice;

// "[Kestrova] ALARM fridge T1 above 8 °C since 2026-12-13 02:10", before encoding.
std::string alarmSubject(const Archive::AlarmEvent& event, AlarmNotice notice);
// With the audit trail's head when it was sent, which kestrova-cli verify
// --head checks later: a trail rewritten after it no longer holds it.
std::string alarmMail(const Archive::AlarmEvent& event, AlarmNotice notice,
                      const std::vector<std::string>& to, const std::string& chainHead = {});
// What `alarms test` sends, so that a new installation can be checked.
std::string testMail(const std::string& module, const std::vector<std::string>& to);

// A header's text as it may stand in a header: as it is when it is printable
// ASCII, else base64 encoded words of at most 75 characters, each holding
// whole UTF-8 characters, on folded lines.
std::string headerText(std::string_view text);

// An address that can stand in a header: printable, without line breaks,
// spaces or other control characters, with one '@' between text.
bool addressAcceptable(std::string_view address);
