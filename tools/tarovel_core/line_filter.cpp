#include "line_filter.h"

#include <cerrno>
#include <unistd.h>

namespace tarovel::coreadapter {

namespace {

constexpr QByteArrayView kV2rayMarker{"v2ray.com/core: V2Ray "};
constexpr QByteArrayView kXrayMarker{"core: Xray "};
constexpr QByteArrayView kStarted{" started"};
// A line longer than this is passed on in pieces rather than held.
constexpr qsizetype kLongestHeldLine = 64 * 1024;

// False once `out` fails; nothing more is written to it after that.
bool writeAll(int out, QByteArrayView data)
{
    while (!data.isEmpty()) {
        const ssize_t written = ::write(out, data.data(), size_t(data.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data = data.sliced(written);
    }
    return true;
}

} // namespace

QByteArray rewriteReadinessLine(QByteArrayView line)
{
    const QByteArrayView ending = line.endsWith('\r') ? QByteArrayView("\r") : QByteArrayView();
    const QByteArrayView text = line.chopped(ending.size());
    const qsizetype at = text.indexOf(kV2rayMarker);
    if (at < 0 || !text.endsWith(kStarted))
        return line.toByteArray();
    const qsizetype versionAt = at + kV2rayMarker.size();
    const qsizetype versionLength = text.size() - kStarted.size() - versionAt;
    if (versionLength <= 0)
        return line.toByteArray();
    QByteArray rewritten = text.first(at).toByteArray();
    rewritten += kXrayMarker;
    rewritten += text.sliced(versionAt, versionLength);
    rewritten += kStarted;
    rewritten += ending;
    return rewritten;
}

void runLineFilter(int in, int out)
{
    QByteArray pending;
    bool outOpen = true;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(in, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(chunk, got);
        qsizetype start = 0;
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
            QByteArray line = rewriteReadinessLine(QByteArrayView(pending).sliced(start, end - start));
            line += '\n';
            outOpen = outOpen && writeAll(out, line);
            start = end + 1;
        }
        pending.remove(0, start);
        if (pending.size() > kLongestHeldLine) {
            outOpen = outOpen && writeAll(out, pending);
            pending.clear();
        }
    }
    if (outOpen && !pending.isEmpty())
        writeAll(out, pending);
}

} // namespace tarovel::coreadapter
