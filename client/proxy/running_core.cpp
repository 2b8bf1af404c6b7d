#include "client/proxy/running_core.h"

#include "client/proxy/proxy_core.h"

#include <QProcess>
#include <QString>

namespace tarovel {

namespace {

// A readiness line is short; output without a line break is not held beyond this.
constexpr qsizetype kLongestHeldLine = 64 * 1024;

} // namespace

RunningCore::RunningCore(quint16 port, std::unique_ptr<QProcess> process)
    : m_port(port), m_process(std::move(process))
{
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &RunningCore::readOutput);
    connect(m_process.get(), &QProcess::readyReadStandardError, this, [this] { m_process->readAllStandardError(); });
    connect(m_process.get(), &QProcess::finished, this, &RunningCore::markExited);
    // Output or the end may have come while the process was being launched.
    readOutput();
    m_process->readAllStandardError();
    if (m_process->state() == QProcess::NotRunning)
        markExited();
}

RunningCore::~RunningCore()
{
    disconnect(m_process.get(), nullptr, this, nullptr);
    QProcess *process = m_process.release();
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Deleting a QProcess whose child still runs blocks until the child ends.
    // After the kill it goes by itself once the child has ended, and the port
    // stays reserved until then, since the dying core may still hold it.
    process->kill();
    const quint16 port = m_port;
    connect(process, &QProcess::finished, process, [process, port] {
        ProxyCore::releasePort(port);
        process->deleteLater();
    });
}

bool RunningCore::isReadinessLine(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromUtf8(line);
    return text.contains(QLatin1String("core: Xray")) && text.endsWith(QLatin1String(" started"));
}

void RunningCore::readOutput()
{
    const QByteArray data = m_process->readAllStandardOutput();
    if (m_ready || data.isEmpty())
        return;
    m_partialLine += data;
    qsizetype start = 0;
    for (qsizetype end = m_partialLine.indexOf('\n'); end >= 0; end = m_partialLine.indexOf('\n', start)) {
        if (isReadinessLine(QByteArrayView(m_partialLine).sliced(start, end - start))) {
            m_ready = true;
            m_partialLine.clear();
            emit readinessSeen();
            return;
        }
        start = end + 1;
    }
    m_partialLine.remove(0, start);
    if (m_partialLine.size() > kLongestHeldLine)
        m_partialLine.clear();
}

void RunningCore::markExited()
{
    if (m_exited)
        return;
    // The rest of the output is read only to be dropped.
    m_process->readAllStandardOutput();
    m_process->readAllStandardError();
    m_exited = true;
    m_partialLine.clear();
    ProxyCore::releasePort(m_port);
    emit processExited();
}

} // namespace tarovel
