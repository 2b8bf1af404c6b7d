#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

class QProcess;

namespace tarovel {

// One started proxy-core process and the loopback port of its HTTP inbound.
// It reads the core's output for the whole life of the process, so the core
// never blocks on a full pipe (its access log names every destination, so
// nothing of it is kept or logged), and watches the process's end, which also
// takes the port out of ProxyCore's reserved ports.
class RunningCore : public QObject
{
    Q_OBJECT

public:
    RunningCore(quint16 port, std::unique_ptr<QProcess> process);
    // A core still running is killed; its process object goes once it has ended.
    ~RunningCore() override;

    quint16 port() const { return m_port; }
    QProcess &process() const { return *m_process; }
    bool exited() const { return m_exited; }
    // The core printed its readiness line.
    bool isReady() const { return m_ready; }

    // True for a line that says the core is ready: it names "core: Xray" and
    // ends with " started"; a trailing "\r" is not part of the line.
    static bool isReadinessLine(QByteArrayView line);

Q_SIGNALS:
    void readinessSeen();
    void processExited();

private:
    void readOutput();
    void markExited();

    const quint16 m_port;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_partialLine;
    bool m_ready = false;
    bool m_exited = false;
};

} // namespace tarovel
