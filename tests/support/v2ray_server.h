#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QProcess;

namespace testsupport {

// A proxy server core on loopback for tests that send the client's traffic
// through a real proxy: Debian's v2ray with a fixed user id, vless over tcp or
// vmess over ws (alterId 0; the AEAD header is the only one both ends agree
// on). Its output, the access log included, is kept for the test to read. The
// core dies with the test process, however that ends.
class V2rayServer
{
public:
    enum class Kind
    {
        vlessTcp,
        vmessWs,
    };

    static inline const QString kProgram = QStringLiteral("/usr/bin/v2ray");
    static inline const QString kUserId = QStringLiteral("3d9f5b1c-7a24-4e86-b0c3-52a1e8f96d07");
    static inline const QString kWsPath = QStringLiteral("/edge");

    // Tests skip when this is false.
    static bool isInstalled();

    // redirectPort: everything the server carries goes to 127.0.0.1 on this
    // port, whatever name the client asked for, so names that resolve nowhere
    // still reach a local panel. 0 sends it where it was meant to go.
    explicit V2rayServer(Kind kind, quint16 redirectPort = 0);
    ~V2rayServer();
    V2rayServer(const V2rayServer &) = delete;
    V2rayServer &operator=(const V2rayServer &) = delete;

    // Starts the core and waits until its port takes connections.
    bool start(int limitMs = 10000);
    void stop();

    Kind kind() const { return m_kind; }
    quint16 port() const { return m_port; }
    qint64 pid() const;
    // The share link a panel would hand out for this server.
    QString link(const QString &name = QStringLiteral("loopback")) const;
    QByteArray configuration() const;

    // Everything the core printed so far.
    QByteArray output();
    // Waits, running the event loop, until the output holds needle.
    bool waitForOutput(const QByteArray &needle, int limitMs = 5000);
    // Forgets the output so far, so a test can look at what follows only.
    void clearOutput();

private:
    void readAvailable();

    const Kind m_kind;
    const quint16 m_redirectPort;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};

} // namespace testsupport
