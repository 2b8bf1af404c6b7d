// TarovelCore: the proxy core the client starts, on Linux an adapter around
// Debian's v2ray 4.34. It takes the client's command line and configuration,
// refuses what v2ray 4.34 would silently weaken, then becomes v2ray (exec), so
// the process the client watches and kills is the core itself. v2ray's
// start-up line goes through a small forked filter that rewrites it into the
// readiness line the client waits for.

#include "config_check.h"
#include "line_filter.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tarovel::coreadapter::writeAll;

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoCore = 127;

constexpr char kCore[] = "/usr/bin/v2ray";
// The configuration is a few kilobytes; anything near this is not one.
constexpr size_t kLargestConfig = 1024 * 1024;

bool isExpectedCommandLine(int argc, char **argv)
{
    static const char *const expected[] = {"run", "-format", "json", "-config", "stdin:"};
    constexpr int count = int(std::size(expected));
    if (argc != count + 1)
        return false;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(argv[i + 1], expected[i]) != 0)
            return false;
    }
    return true;
}

// False when standard input cannot be read or holds more than any configuration.
bool readAll(int in, std::string &data)
{
    char chunk[16 * 1024];
    // Room for all of it up front, so no stray copy of the credential is left
    // behind in memory freed by growing.
    data.reserve(kLargestConfig + sizeof chunk);
    for (;;) {
        const ssize_t got = ::read(in, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        data.append(chunk, size_t(got));
        if (data.size() > kLargestConfig)
            return false;
    }
}

// Fills the pipe whose read end becomes v2ray's standard input, then closes
// the write end so v2ray sees end of file. Text that does not fit the pipe
// buffer is written by a detached writer (a grandchild, so no zombie of it
// stays with v2ray), which ends when v2ray has read it or has gone.
bool feedConfiguration(int readEnd, int writeEnd, std::string_view config)
{
    const int capacity = ::fcntl(writeEnd, F_GETPIPE_SZ);
    if (capacity >= 0 && config.size() <= size_t(capacity)) {
        const bool written = writeAll(writeEnd, config);
        ::close(writeEnd);
        return written;
    }
    const pid_t writer = ::fork();
    if (writer < 0)
        return false;
    if (writer == 0) {
        ::close(readEnd);
        if (::fork() == 0)
            _exit(writeAll(writeEnd, config) ? 0 : 1);
        _exit(0);
    }
    ::close(writeEnd);
    int status = 0;
    while (::waitpid(writer, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts the filter between v2ray's standard output and ours; returns the
// write end that becomes v2ray's standard output. The filter ends when v2ray's
// output reaches end of file, that is when v2ray ends.
int startLineFilter(int configReadEnd)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    const pid_t filter = ::fork();
    if (filter < 0)
        return -1;
    if (filter == 0) {
        // Holding no other end, so end of file comes exactly when v2ray ends.
        ::close(pipeEnds[1]);
        ::close(configReadEnd);
        ::close(STDIN_FILENO);
        // A reader that went away shows up as a failed write, not a signal.
        std::signal(SIGPIPE, SIG_IGN);
        tarovel::coreadapter::runLineFilter(pipeEnds[0], STDOUT_FILENO);
        _exit(0);
    }
    ::close(pipeEnds[0]);
    return pipeEnds[1];
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing the client opened should reach v2ray or the filter.
    ::close_range(3, ~0U, 0);

    if (!isExpectedCommandLine(argc, argv)) {
        std::fputs("usage: TarovelCore run -format json -config stdin:\n", stderr);
        return kExitUsage;
    }

    std::string config;
    if (!readAll(STDIN_FILENO, config)) {
        std::fputs("TarovelCore: the configuration could not be read\n", stderr);
        return kExitRefused;
    }
    const std::string refusal = tarovel::coreadapter::refusalReason(config);
    if (!refusal.empty()) {
        std::fprintf(stderr, "TarovelCore: refused: %s\n", refusal.c_str());
        return kExitRefused;
    }

    int configEnds[2];
    if (::pipe2(configEnds, O_CLOEXEC) != 0 || !feedConfiguration(configEnds[0], configEnds[1], config)) {
        std::fputs("TarovelCore: the configuration could not be passed on\n", stderr);
        return kExitRefused;
    }
    // The filter forked next lives as long as the core; it need not hold the credential.
    ::explicit_bzero(config.data(), config.size());
    config.clear();

    const int output = startLineFilter(configEnds[0]);
    if (output < 0) {
        std::fputs("TarovelCore: the output filter did not start\n", stderr);
        return kExitRefused;
    }
    // dup2 leaves the copies without close-on-exec; the originals close at exec.
    if (::dup2(configEnds[0], STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0)
        return kExitRefused;

    // With its flags parsed v2ray reads standard input only; the root folder
    // keeps a stray config.json of some other working folder out of reach all
    // the same. The core needs no environment, so none steers it.
    if (::chdir("/") != 0)
        return kExitRefused;
    char *const coreArgs[] = {const_cast<char *>(kCore), const_cast<char *>("-config"), const_cast<char *>("stdin:"),
                              const_cast<char *>("-format"), const_cast<char *>("json"), nullptr};
    char *const coreEnvironment[] = {nullptr};
    ::execve(kCore, coreArgs, coreEnvironment);
    std::fprintf(stderr, "TarovelCore: %s could not be started: %s\n", kCore, std::strerror(errno));
    return kExitNoCore;
}
