#include "host/platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {
Q_LOGGING_CATEGORY(lcInstance, "tarovel.host.instance")

constexpr char kLockFileName[] = "TarovelPanel.lock";
constexpr char kServerFileName[] = "TarovelPanel.socket";
constexpr char kActivate[] = "activate";
constexpr qsizetype kActivateSize = sizeof(kActivate) - 1;

QString defaultRuntimeFolder()
{
    // A relative name is no runtime folder; it would also put the socket
    // into the shared temporary folder.
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(xdg))
        return xdg;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString describeErrno()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The folder must be ours alone: anyone else who can write into it could take
// the socket's name and receive or block our activations.
bool prepareFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    int made = ::mkdir(path.constData(), 0700);
    if (made != 0 && errno == ENOENT && QDir().mkpath(QFileInfo(folder).path()))
        made = ::mkdir(path.constData(), 0700);
    if (made != 0 && errno != EEXIST) {
        qCWarning(lcInstance) << "runtime folder cannot be made:" << describeErrno();
        return false;
    }
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        qCWarning(lcInstance) << "runtime folder is not a folder of this user";
        return false;
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        qCWarning(lcInstance) << "runtime folder cannot be closed to others:" << describeErrno();
        return false;
    }
    return true;
}
} // namespace

class SingleInstance::Backend
{
public:
    explicit Backend(const QString &folder)
    {
        if (!folder.isEmpty()) {
            m_folder = QDir::cleanPath(QDir(folder).absolutePath());
            m_lockPath = m_folder + u'/' + QLatin1String(kLockFileName);
            m_serverPath = m_folder + u'/' + QLatin1String(kServerFileName);
        }
    }

    ~Backend()
    {
        // The socket goes first: once the lock is free, a new holder may
        // already have put its own socket in that place.
        if (m_server) {
            // Connections still open must not call back into an owner that
            // is being destroyed.
            for (QLocalSocket *socket : m_server->findChildren<QLocalSocket *>())
                QObject::disconnect(socket, nullptr, nullptr, nullptr);
            m_server->close();
            delete m_server;
        }
        if (m_lockFd >= 0)
            ::close(m_lockFd);
    }

    enum class Lock { Held, HeldElsewhere, Unavailable };

    Lock takeLock()
    {
        if (m_lockPath.isEmpty() || !prepareFolder(m_folder))
            return Lock::Unavailable;

        // Close-on-exec: a child that inherited the descriptor would keep the
        // lock, and with it "the instance", alive after we are gone.
        const int fd = ::open(QFile::encodeName(m_lockPath).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            qCWarning(lcInstance) << "lock file cannot be opened:" << describeErrno();
            return Lock::Unavailable;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || ((info.st_mode & 0077) != 0 && ::fchmod(fd, 0600) != 0)) {
            qCWarning(lcInstance) << "lock file is not a private file of this user";
            ::close(fd);
            return Lock::Unavailable;
        }

        int result;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result == 0) {
            m_lockFd = fd;
            return Lock::Held;
        }
        const bool elsewhere = errno == EWOULDBLOCK;
        if (!elsewhere)
            qCWarning(lcInstance) << "lock cannot be taken:" << describeErrno();
        ::close(fd);
        return elsewhere ? Lock::HeldElsewhere : Lock::Unavailable;
    }

    // Only the lock holder may clear the name: anyone else would remove the
    // socket of a first instance that is alive.
    void listen(SingleInstance &owner)
    {
        QLocalServer::removeServer(m_serverPath);
        m_server = new QLocalServer;
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server->listen(m_serverPath)) {
            qCWarning(lcInstance) << "later starts cannot reach this instance:" << m_server->errorString();
            delete m_server;
            m_server = nullptr;
            return;
        }
        QObject::connect(m_server, &QLocalServer::newConnection, &owner, [this, &owner] {
            while (QLocalSocket *socket = m_server->nextPendingConnection())
                watch(owner, socket);
        });
    }

    bool notify() const
    {
        if (m_serverPath.isEmpty())
            return false;
        // A first instance still starting holds the lock before it listens.
        constexpr int kTries = 20;
        constexpr unsigned long kRetryDelayMs = 150;
        constexpr int kIoTimeoutMs = 1000;
        for (int attempt = 1; attempt <= kTries; ++attempt) {
            QLocalSocket socket;
            socket.connectToServer(m_serverPath);
            if (socket.waitForConnected(kIoTimeoutMs)) {
                socket.write(kActivate, kActivateSize);
                const bool sent = socket.waitForBytesWritten(kIoTimeoutMs) || socket.bytesToWrite() == 0;
                socket.disconnectFromServer();
                if (socket.state() != QLocalSocket::UnconnectedState)
                    socket.waitForDisconnected(kIoTimeoutMs);
                if (sent)
                    return true;
            }
            if (attempt < kTries)
                QThread::msleep(kRetryDelayMs);
        }
        return false;
    }

    QString m_folder;
    QString m_lockPath;
    QString m_serverPath;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
    bool m_first = false;

private:
    static void watch(SingleInstance &owner, QLocalSocket *socket)
    {
        // Anyone of this user may connect: read no more than the one word,
        // and drop a connection that does not send it soon.
        constexpr int kSilenceLimitMs = 2000;
        socket->setReadBufferSize(kActivateSize);
        QTimer::singleShot(kSilenceLimitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        auto consume = [&owner, socket] {
            if (socket->property("consumed").toBool() || socket->bytesAvailable() < kActivateSize)
                return;
            socket->setProperty("consumed", true);
            const QByteArray word = socket->read(kActivateSize);
            socket->disconnectFromServer();
            if (word == kActivate)
                emit owner.activationRequested();
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, consume);
        // The word and the end of the stream can come in one read.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, consume] {
            consume();
            socket->deleteLater();
        });
        consume();
    }
};

SingleInstance::SingleInstance(QObject *parent) : SingleInstance(defaultRuntimeFolder(), parent)
{
}

SingleInstance::SingleInstance(const QString &runtimeFolder, QObject *parent)
    : QObject(parent), m_backend(std::make_unique<Backend>(runtimeFolder))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (m_backend->m_first)
        return true;
    switch (m_backend->takeLock()) {
    case Backend::Lock::Held:
        m_backend->listen(*this);
        break;
    case Backend::Lock::HeldElsewhere:
        return false;
    case Backend::Lock::Unavailable:
        // Without a lock there is no way to tell; running beats refusing.
        qCWarning(lcInstance) << "no single-instance lock; running as the first instance";
        break;
    }
    m_backend->m_first = true;
    return true;
}

bool SingleInstance::isFirstInstance() const
{
    return m_backend->m_first;
}

bool SingleInstance::notifyFirstInstance()
{
    return m_backend->notify();
}

void SingleInstance::bringToFront(QWidget &window)
{
    if (!window.isVisible())
        return;
    // Dropping only the minimised flag brings a maximised window back maximised.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
}

QString SingleInstance::runtimeFolder() const
{
    return m_backend->m_folder;
}

QString SingleInstance::lockFilePath() const
{
    return m_backend->m_lockPath;
}

QString SingleInstance::serverPath() const
{
    return m_backend->m_serverPath;
}

} // namespace host
