#pragma once

// What the benchmark programs share: medians, the figures of /proc, and
// quiet offscreen windows.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace benchsupport {

// The middle value, or the mean of the two middle ones; 0 for none.
template<typename T>
double median(std::vector<T> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? double(values[middle]) : (double(values[middle - 1]) + double(values[middle])) / 2;
}

// The number after "key:" in a file of /proc/PID, in KiB; 0 when absent.
inline qint64 procKiB(qint64 pid, const char *file, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

namespace detail {
inline QtMessageHandler g_passOn = nullptr;

inline void dropSizeHintWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("propagateSizeHints")))
        return;
    g_passOn(type, context, message);
}
} // namespace detail

// The offscreen platform warns on every window shown; the figures are read
// by people, so those warnings go.
inline void dropOffscreenSizeHintWarnings()
{
    detail::g_passOn = qInstallMessageHandler(detail::dropSizeHintWarnings);
}

} // namespace benchsupport
