#include "rawstream.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Closes the socket however the receive ends.
struct SocketHandle {
    int fd;
    ~SocketHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

long long receiveRawStream(std::uint16_t port, RawWait wait,
                           const std::function<bool(const char*, std::size_t)>& piece)
{
    const SocketHandle socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket.fd < 0 || ::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    const char request = char(0xE0);
    if (::send(socket.fd, &request, 1, 0) != 1)
        return -1;
    static char buffer[65536];
    char last[2] = {0, 0};
    long long total = 0;
    for (;;) {
        pollfd readable{socket.fd, POLLIN, 0};
        if (wait == RawWait::InPoll && ::poll(&readable, 1, -1) != 1)
            return -1;
        const ssize_t got = ::recv(socket.fd, buffer, sizeof buffer, 0);
        if (got <= 0 || !piece(buffer, std::size_t(got)))
            return -1;
        total += got;
        if (got >= 2)
            std::memcpy(last, buffer + got - 2, 2);
        else
            last[0] = last[1], last[1] = buffer[0];
        if (last[0] == '\n' && last[1] == '\n')
            return total;
    }
}
