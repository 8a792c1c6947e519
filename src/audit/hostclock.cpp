/*
 * Answers whether the system clock is synchronised, from the environment variable when it holds
 * one of its two words and otherwise from the kernel.
 */
#include "audit/hostclock.h"

#include <sys/timex.h>

#include <cstdlib>
#include <cstring>

namespace HostClock
{

std::optional<bool> synchronised()
{
    if (const char* stated = std::getenv("KESTROVA_HOST_CLOCK")) {
        if (std::strcmp(stated, "synchronised") == 0)
            return true;
        if (std::strcmp(stated, "unsynchronised") == 0)
            return false;
    }
    timex state{};
    const int answer = ::ntp_adjtime(&state);
    if (answer == -1)
        return std::nullopt;
    // A TIME_ERROR answer or a set STA_UNSYNC bit counts as unsynchronised.
    return answer != TIME_ERROR && (state.status & STA_UNSYNC) == 0;
}

} // namespace HostClock
