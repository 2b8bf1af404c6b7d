#pragma once

#include "client/core/api_client.h"
#include "client/core/settings_store.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/test_panel_server.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace testsupport {

// A client core against its own test panel server: an in-memory secure store
// with a fixed installation identifier, and an API client with short time-outs.
struct ClientFixture
{
    // Long enough for the delayed answers tests script, short enough for
    // refused connections to end fast.
    static constexpr tarovel::HttpTimeouts kTimeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)};
    static inline const QString kInstallId = QStringLiteral("0123456789abcdef0123456789abcdef");

    TestPanelServer server;
    MemorySecureStore *memory = nullptr;
    std::unique_ptr<tarovel::SettingsStore> settings;
    std::unique_ptr<tarovel::ApiClient> api;

    // token: an access token already stored, as after an earlier sign-in.
    explicit ClientFixture(std::optional<QString> token = std::nullopt, tarovel::HttpTimeouts timeouts = kTimeouts)
    {
        server.listen();
        build(server.baseUrl(), {}, timeouts, token);
    }

    // A client against an address of the test's own (a TLS server, a port
    // nobody answers on); `server` then stays closed.
    ClientFixture(const QString &baseUrl, QList<QSslCertificate> roots, tarovel::HttpTimeouts timeouts)
    {
        build(baseUrl, std::move(roots), timeouts, std::nullopt);
    }

private:
    void build(const QString &baseUrl, QList<QSslCertificate> roots, tarovel::HttpTimeouts timeouts,
               const std::optional<QString> &token)
    {
        auto backend = std::make_unique<MemorySecureStore>();
        memory = backend.get();
        memory->values.insert(tarovel::SettingsKeys::installId, kInstallId);
        if (token)
            memory->values.insert(tarovel::SettingsKeys::accessToken, *token);
        settings = std::make_unique<tarovel::SettingsStore>(std::move(backend));
        api = std::make_unique<tarovel::ApiClient>(*settings,
                                                   tarovel::ApiClient::Options{baseUrl, std::move(roots), timeouts});
    }
};

} // namespace testsupport
