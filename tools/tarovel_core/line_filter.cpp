/*
 * Relays a byte stream between two descriptors line by line, changing the core's start-up line on
 * the way. Bytes gather in one pending buffer, from which complete lines are cut, passed through
 * the rewriter and written at once. After a failed write nothing more is written, but reading goes
 * on until end of file or a read error.
 */
#include "line_filter.h"

#include <cerrno>
#include <unistd.h>

namespace tarovel::coreadapter {

namespace {

constexpr std::string_view kV2rayMarker{"v2ray.com/core: V2Ray "};
constexpr std::string_view kXrayMarker{"core: Xray "};
constexpr std::string_view kStarted{" started"};
// A line longer than this is passed on in pieces rather than held.
constexpr size_t kLongestHeldLine = 64 * 1024;

} // namespace

bool writeAll(int out, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(out, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(size_t(written));
    }
    return true;
}

std::string rewriteReadinessLine(std::string_view line)
{
    // Set aside so that a line ending in "\r" still matches the " started" suffix; it is put back
    // last.
    const std::string_view ending = line.ends_with('\r') ? std::string_view("\r") : std::string_view();
    const std::string_view text = line.substr(0, line.size() - ending.size());
    const size_t at = text.find(kV2rayMarker);
    if (at == std::string_view::npos || !text.ends_with(kStarted))
        return std::string(line);
    const size_t versionAt = at + kV2rayMarker.size();
    // The marker and " started" may overlap; then there is no version.
    if (text.size() <= versionAt + kStarted.size())
        return std::string(line);
    // For "v2ray.com/core: V2Ray 4.34 started" the text is 34 long and versionAt is 22, leaving 34
    // - 8 - 22 = 4 characters.
    const size_t versionLength = text.size() - kStarted.size() - versionAt;
    std::string rewritten(text.substr(0, at));
    rewritten += kXrayMarker;
    rewritten += text.substr(versionAt, versionLength);
    rewritten += kStarted;
    rewritten += ending;
    return rewritten;
}

void runLineFilter(int in, int out)
{
    std::string pending;
    bool outOpen = true;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(in, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(chunk, size_t(got));
        size_t start = 0;
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            std::string line = rewriteReadinessLine(std::string_view(pending).substr(start, end - start));
            line += '\n';
            outOpen = outOpen && writeAll(out, line);
            start = end + 1;
        }
        // The unfinished tail moves to the front, where the next read continues it.
        pending.erase(0, start);
        if (pending.size() > kLongestHeldLine) {
            outOpen = outOpen && writeAll(out, pending);
            pending.clear();
        }
    }
    // A last line without "\n" goes out as it is, neither rewritten nor terminated.
    if (outOpen && !pending.empty())
        writeAll(out, pending);
}

} // namespace tarovel::coreadapter
