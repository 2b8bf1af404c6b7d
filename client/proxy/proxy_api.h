#pragma once

#include "proxy_server.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace engine {
class MethodChannel;
}

namespace tarovel {

class ApiClient;

// The panel's proxy endpoints: the server list, this device's key, and a
// server's configuration, which the panel only ever sends sealed for the
// device key and which the host opens. ApiError passes through unchanged; an
// answer of the wrong shape throws FormatError.
class ProxyApi
{
public:
    static inline const QString keyUnavailableText = QStringLiteral("کلید امنیتیِ دستگاه ساخته نشد");
    static inline const QString configMissingText = QStringLiteral("کانفیگ این سرور دریافت نشد");
    static inline const QString unknownSealedFormatText =
        QStringLiteral("قالبِ دادهٔ امن شناخته نشد؛ اپ را به\u200cروز کنید");
    static inline const QString sealedOpenFailedText = QStringLiteral("بازکردنِ دادهٔ امن ممکن نشد");
    // The one sealed format this client opens, with "v" 1.
    static inline const QString sealedAlgorithm = QStringLiteral("RSA-OAEP-SHA1+A256GCM");

    // sealChannel: the host's seal channel to ask for the key and to open
    // configurations with; null uses the client's own, looked up at each call.
    explicit ProxyApi(ApiClient &client, engine::MethodChannel *sealChannel = nullptr);

    QCoro::Task<QList<ProxyServer>> fetchServers();
    // Posts the device key once per signed-in session; a failure leaves it
    // unposted, so the next call tries again. Overlapping first calls both post.
    QCoro::Task<> ensureDeviceKeyRegistered();
    // The server's proxy link, opened by the host; never logged.
    QCoro::Task<QString> fetchConfig(QString proxyId);

    // Shared by every ProxyApi of the process; the end of a session resets it
    // so whoever signs in next registers the key again.
    static bool isDeviceKeyRegistered();
    static void resetDeviceKeyRegistration();

private:
    engine::MethodChannel *channel() const;

    ApiClient &m_client;
    engine::MethodChannel *m_sealChannel;
};

// "tarovel-proxy-v1|" + id: the client builds it from the id it asked for, so
// a configuration sealed for another server does not open.
QString sealedConfigAdditionalData(const QString &proxyId);

// Opens a sealed configuration over the host's seal channel (null: none, as
// if the host answered nothing). A format this client does not know is
// refused before the host is asked, and an empty answer fails, both with a
// ProxyTextError; an error answer of the host throws SealChannelError.
QCoro::Task<QString> openSealedConfig(engine::MethodChannel *sealChannel, QJsonObject sealed,
                                      QString additionalData);

} // namespace tarovel
