#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The least a receiver can do with a download: connect to the emulator on
// 127.0.0.1:port, send 0xE0 and take what arrives in reads of up to 64 KiB
// until the stream's closing empty line, handing each read to `piece`
// (which returns false to give up). Returns the bytes received, or -1 when
// the connection, the request or `piece` failed.
// With RawWait::InPoll each read waits in poll() first, as a read event of an
// event loop does; otherwise it blocks in the read itself.
enum class RawWait { InRead, InPoll };
long long receiveRawStream(std::uint16_t port, RawWait wait,
                           const std::function<bool(const char*, std::size_t)>& piece);
