#include "cli/alarmmail.h"

#include "cli/alarmtext.h"
#include "data/json.h"

#include <openssl/evp.h>

#include <algorithm>

namespace
{

// 45 bytes make 60 base64 characters: with "=?UTF-8?B?" and "?=" a word of 72.
constexpr std::size_t kWordBytes = 45;

std::string base64(std::string_view bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(std::size_t(length));
    return out;
}

bool printableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// "2026-12-13 02:10" of a time on the module's clock.
std::string minuteText(ReadingTime::Seconds time)
{
    std::string iso = ReadingTime::iso(time);
    iso[10] = ' ';
    return iso.substr(0, 16);
}

std::string headers(const std::vector<std::string>& to, const std::string& subject)
{
    std::string out = "To: ";
    for (std::size_t i = 0; i < to.size(); ++i)
        out += (i ? ", " : "") + to[i];
    return out + "\nSubject: " + headerText(subject) +
           "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: "
           "8bit\n\n";
}

} // namespace

std::string headerText(std::string_view text)
{
    if (printableAscii(text))
        return std::string(text);
    std::string out;
    while (!text.empty()) {
        std::size_t take = std::min(kWordBytes, text.size());
        // Never split a character: back off over continuation bytes.
        while (take < text.size() && take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80)
            --take;
        if (take == 0)
            take = std::min(kWordBytes, text.size());
        out += (out.empty() ? "" : "\n ") + std::string("=?UTF-8?B?") + base64(text.substr(0, take)) + "?=";
        text.remove_prefix(take);
    }
    return out;
}

bool addressAcceptable(std::string_view address)
{
    const std::size_t at = address.find('@');
    return !address.empty() && address.size() <= 254 && at != std::string_view::npos && at > 0 &&
           at + 1 < address.size() && address.find('@', at + 1) == std::string_view::npos &&
           std::all_of(address.begin(), address.end(),
                       [](char c) { return c > 0x20 && c < 0x7F && c != ',' && c != '<' && c != '>'; });
}

std::string alarmSubject(const Archive::AlarmEvent& event, AlarmNotice notice)
{
    std::string line = alarmLine(event, false);
    // "since 2026-12-13T02:10:00" reads as a minute in a subject.
    const std::size_t since = line.rfind(" since ");
    if (since != std::string::npos)
        line = line.substr(0, since) + " since " + minuteText(event.start);
    const char* prefix = notice == AlarmNotice::Cleared      ? "[Kestrova] cleared: "
                         : notice == AlarmNotice::Reminder   ? "[Kestrova] reminder: "
                         : notice == AlarmNotice::Escalation ? "[Kestrova] unacknowledged: "
                                                             : "[Kestrova] ";
    return prefix + line;
}

std::string alarmMail(const Archive::AlarmEvent& event, AlarmNotice notice,
                      const std::vector<std::string>& to, const std::string& chainHead)
{
    std::string body = alarmLine(event, true) + ".\n\n";
    body += "Alarm " + std::to_string(event.id) + ", module " + event.module + ": raised at the reading of " +
            ReadingTime::iso(event.raised) + " (module clock)";
    if (event.extreme)
        body += ", furthest " + Json::number(*event.extreme);
    body += ".\n";
    body += event.acknowledgement ? "Acknowledged by " + event.acknowledgement->by + ": " +
                                        event.acknowledgement->comment + "\n"
                                  : "Not acknowledged yet: kestrova-cli alarms ack " +
                                        std::to_string(event.id) + " --by NAME --comment TEXT\n";
    if (!chainHead.empty())
        body += "\nAudit trail head: " + chainHead + " (kestrova-cli verify --head checks it later).\n";
    return headers(to, alarmSubject(event, notice)) + body;
}

std::string testMail(const std::string& module, const std::vector<std::string>& to)
{
    return headers(to, "[Kestrova] test of the alarm notifications of " + module) +
           "This is a test: kestrova-cli alarms test sends it through every channel the watch of " + module +
           " uses.\n";
}
