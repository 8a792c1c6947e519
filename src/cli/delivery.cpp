#include "cli/delivery.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{

class Descriptor
{
  public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

  private:
    int m_fd;
};

std::string secondsText(std::chrono::milliseconds timeout)
{
    const long long tenths = timeout.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

// Writes what the program takes before the deadline; it may exit without reading.
void feed(int fd, std::string_view input, std::chrono::steady_clock::time_point deadline)
{
    while (!input.empty() && std::chrono::steady_clock::now() < deadline) {
        pollfd wanted{fd, POLLOUT, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (::poll(&wanted, 1, int(std::max<long long>(left.count(), 0))) <= 0)
            continue;
        const ssize_t written = ::write(fd, input.data(), input.size());
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return;
        if (written > 0)
            input.remove_prefix(std::size_t(written));
    }
}

} // namespace

Delivery deliver(const std::vector<std::string>& command, std::string_view input,
                 std::chrono::milliseconds timeout)
{
    if (command.empty())
        return {false, "no program"};
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {false, std::string("cannot make a pipe: ") + std::strerror(errno)};
    Descriptor readEnd(pipeEnds[0]);
    Descriptor writeEnd(pipeEnds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readEnd.get(), 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    // The program starts as from a shell: no signal blocked (a watch blocks
    // SIGTERM to wait for it) and SIGPIPE back to its default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, piped;
    sigemptyset(&none);
    sigemptyset(&piped);
    sigaddset(&piped, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &piped);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, command[0].c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {false, command[0] + ": " + std::strerror(spawned)};
    readEnd.close();
    // A program that exits without reading must not end this one with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    ::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    feed(writeEnd.get(), input, deadline);
    writeEnd.close();
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return {false, std::string("cannot wait for it: ") + std::strerror(errno)};
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return {false, command[0] + " killed after " + secondsText(timeout)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {true, ""};
    if (WIFEXITED(status))
        return {false, command[0] + " exited with " + std::to_string(WEXITSTATUS(status))};
    return {false, command[0] + " ended by signal " + std::to_string(WTERMSIG(status))};
}
