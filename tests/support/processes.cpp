/*
 * Asks Linux's /proc for a process's state, and writes bytes straight to the standard output
 * descriptor.
 */
#include "tests/support/processes.h"

#include <QFile>
#include <QString>

#include <unistd.h>

namespace testsupport {

bool isProcessRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state follows the name in parentheses, which may itself hold ")".
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0 || nameEnd + 2 >= line.size())
        return false;
    // One space stands between the name and the state: "12 (a)b) S 1" gives 'S'.
    const char state = line.at(nameEnd + 2);
    return state != 'Z' && state != 'X';
}

void writeAllToStdout(const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // One write may take only part of the data, so the rest goes in the next round.
        const ssize_t written = ::write(STDOUT_FILENO, data.constData() + done, size_t(data.size() - done));
        if (written <= 0)
            return;
        done += written;
    }
}

} // namespace testsupport
