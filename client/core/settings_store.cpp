/*
 * Keeps the access token and the installation identifier in an asynchronous backend. Token reads
 * and deletes meet in m_tokenDroppedThisRun, which overrides whatever the backend still holds
 * until a save succeeds. The identifier is loaded or created by the first caller, while callers
 * that arrive meanwhile wait on a shared PendingInstallId. Several coroutines check a QPointer
 * after a co_await, since the store may be destroyed while the backend works.
 */
#include "settings_store.h"

#include "api_error.h"
#include "keychain_backend.h"
#include "one_shot_event.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcSettings, "tarovel.settings")

namespace tarovel {

namespace {
constexpr auto kServiceName = "TarovelPanel";
constexpr int kInstallIdLength = 32;
} // namespace

// One attempt at the identifier, held by shared_ptr so that waiters can read the outcome even
// after m_installId is reset. Either value or error is set before done fires.
struct SettingsStore::PendingInstallId
{
    OneShotEvent done;
    std::optional<QString> value;
    std::exception_ptr error;
};

SettingsStore::SettingsStore(std::unique_ptr<SecureStoreBackend> backend, QObject *parent)
    : QObject(parent), m_backend(std::move(backend))
{
}

SettingsStore::~SettingsStore() = default;

SettingsStore &SettingsStore::instance()
{
    // Allocated with new and never deleted, so it is not torn down with the other statics at exit.
    static auto *store = new SettingsStore(std::make_unique<KeychainBackend>(QString::fromLatin1(kServiceName)));
    return *store;
}

QCoro::Task<std::optional<QString>> SettingsStore::read(QString key)
{
    co_return co_await m_backend->read(std::move(key));
}

QCoro::Task<> SettingsStore::write(QString key, QString value)
{
    co_await m_backend->write(std::move(key), std::move(value));
}

QCoro::Task<std::optional<QString>> SettingsStore::readAccessToken()
{
    if (m_tokenDroppedThisRun)
        co_return std::nullopt;
    QPointer self(this);
    auto token = co_await read(SettingsKeys::accessToken);
    // The flag is tested again because a delete may have started during the read, and the token
    // just read must then not be used.
    if (!self || m_tokenDroppedThisRun)
        co_return std::nullopt;
    co_return token;
}

QCoro::Task<> SettingsStore::saveAccessToken(QString token)
{
    QPointer self(this);
    co_await write(SettingsKeys::accessToken, std::move(token));
    if (!self)
        co_return;
    // Cleared only once the write has succeeded: a write that throws leaves an earlier drop in
    // force.
    m_tokenDroppedThisRun = false;
}

QCoro::Task<> SettingsStore::deleteAccessToken()
{
    // Marked first, so requests prepared from now on carry no token whatever the store does.
    m_tokenDroppedThisRun = true;
    try {
        co_await m_backend->remove(SettingsKeys::accessToken);
        co_return;
    } catch (const LocalError &) {
        qCWarning(lcSettings) << "token delete refused; overwriting it with the empty text";
    }
    // The empty text reads as no token, so a refused delete still ends the session.
    try {
        co_await m_backend->write(SettingsKeys::accessToken, QString());
    } catch (const LocalError &) {
        qCWarning(lcSettings) << "token overwrite refused too; this run holds no token";
    }
    throw LocalError(QStringLiteral("access token could not be deleted"));
}

QCoro::Task<QString> SettingsStore::installId()
{
    // The local copy keeps the attempt alive if m_installId is reset during the wait. After a
    // success the pointer stays set, so later calls are answered here without touching the
    // backend.
    if (auto pending = m_installId) {
        if (!pending->done.hasFired())
            co_await qCoro(&pending->done, &OneShotEvent::fired);
        if (pending->error)
            std::rethrow_exception(pending->error);
        // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
        co_return QString(*pending->value);
    }

    auto pending = std::make_shared<PendingInstallId>();
    // Published before the first co_await, so a call arriving during the load joins this attempt
    // and does not generate a second identifier.
    m_installId = pending;
    QPointer self(this);
    try {
        pending->value = co_await loadOrCreateInstallId();
    } catch (...) {
        pending->error = std::current_exception();
        // Cleared before the waiters wake, so any of them that retries starts afresh.
        if (self && m_installId == pending)
            m_installId.reset();
    }
    pending->done.fire();
    if (pending->error)
        std::rethrow_exception(pending->error);
    co_return QString(*pending->value);
}

QCoro::Task<QString> SettingsStore::loadOrCreateInstallId()
{
    QPointer self(this);
    const auto stored = co_await read(SettingsKeys::installId);
    if (stored && isUsableInstallId(*stored))
        co_return *stored;
    // Checked only after the stored value, which can be returned without the store; the write
    // below needs it.
    if (!self)
        throw LocalError(QStringLiteral("settings store gone"));
    const QString fresh = generateInstallId();
    co_await write(SettingsKeys::installId, fresh);
    co_return fresh;
}

bool SettingsStore::isUsableInstallId(const QString &value)
{
    if (value.size() != kInstallIdLength)
        return false;
    // It goes into request headers: anything outside printable ASCII could break them.
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

QString SettingsStore::generateInstallId()
{
    // Each byte becomes two hex digits, so 16 random bytes give the 32 characters that
    // isUsableInstallId requires.
    QByteArray bytes(kInstallIdLength / 2, Qt::Uninitialized);
    for (char &b : bytes)
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

} // namespace tarovel
