#include "host/platform/process_job.h"

#include <QByteArray>
#include <QFile>

#include <unistd.h>

namespace host {

namespace {

// A stat line is far shorter; the name field alone is at most 16 bytes.
constexpr qint64 kStatLimit = 4096;

struct ProcessStat
{
    char state = 0;
    qint64 parent = -1;
};

// Reads "pid (name) state ppid ..." from /proc. The name may itself hold
// spaces and parentheses, so the fields start after the last ')'.
bool readProcessStat(qint32 pid, ProcessStat &out)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = file.read(kStatLimit);
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return false;
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    if (fields.size() < 2 || fields[0].size() != 1)
        return false;
    bool ok = false;
    out.state = fields[0][0];
    out.parent = fields[1].toLongLong(&ok);
    return ok;
}

} // namespace

bool adoptIntoProcessJob(qint32 pid)
{
    if (pid <= 0)
        return false;
    ProcessStat stat;
    if (!readProcessStat(pid, stat))
        return false;
    // A child that has ended stays a zombie until reaped, and its id cannot
    // be reused before that, so the parent check is not racy; a dead child
    // is not one to keep.
    const bool running = stat.state != 'Z' && stat.state != 'X' && stat.state != 'x';
    return running && stat.parent == qint64(getpid());
}

} // namespace host
