#pragma once

#include <optional>

// The computer's own clock, as an inspector asks about it: whether it is
// kept synchronised (by NTP, chrony, systemd-timesyncd), as the kernel
// says when asked with ntp_adjtime and no mode set, which needs no
// privilege. None when the kernel cannot tell.
namespace HostClock
{

// KESTROVA_HOST_CLOCK=synchronised or unsynchronised answers instead of the
// kernel: a test cannot set the clock state of the machine it runs on.
std::optional<bool> synchronised();

} // namespace HostClock
