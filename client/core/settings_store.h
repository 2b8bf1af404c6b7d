#pragma once

#include "secure_store_backend.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tarovel {

namespace SettingsKeys {
inline const QString accessToken = QStringLiteral("access_token");
inline const QString installId = QStringLiteral("install_id");
inline const QString themeMode = QStringLiteral("theme_mode");
inline const QString proxyOn = QStringLiteral("proxy_on");
inline const QString proxyId = QStringLiteral("proxy_id");
}

// The client's few persistent values, kept in the secure store.
class SettingsStore : public QObject
{
    Q_OBJECT
public:
    explicit SettingsStore(std::unique_ptr<SecureStoreBackend> backend, QObject *parent = nullptr);
    ~SettingsStore() override;

    // The store of the shipped client, under the service name "TarovelPanel".
    static SettingsStore &instance();

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);

    QCoro::Task<std::optional<QString>> readAccessToken();
    QCoro::Task<> saveAccessToken(QString token);
    // Removes the token. When the store refuses, the token is overwritten with
    // the empty text and this run holds no token either way; the store's
    // failure is still thrown so the caller can log it.
    QCoro::Task<> deleteAccessToken();

    // The installation identifier, computed once per process and shared by
    // every caller; a failed computation is not kept.
    QCoro::Task<QString> installId();

    static QString generateInstallId();
    static bool isUsableInstallId(const QString &value);

private:
    QCoro::Task<QString> loadOrCreateInstallId();

    struct PendingInstallId;
    std::unique_ptr<SecureStoreBackend> m_backend;
    std::shared_ptr<PendingInstallId> m_installId;
    bool m_tokenDroppedThisRun = false;
};

} // namespace tarovel
