#pragma once

#include "client/core/api_client.h"
#include "client/core/settings_store.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/test_panel_server.h"

#include <chrono>
#include <memory>
#include <optional>

namespace testsupport {

// A client core against its own test panel server: an in-memory secure store
// with a fixed installation identifier, and an API client with short time-outs.
struct ClientFixture
{
    static constexpr tarovel::HttpTimeouts kTimeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)};

    TestPanelServer server;
    MemorySecureStore *memory = nullptr;
    std::unique_ptr<tarovel::SettingsStore> settings;
    std::unique_ptr<tarovel::ApiClient> api;

    explicit ClientFixture(std::optional<QString> token = std::nullopt)
    {
        server.listen();
        auto backend = std::make_unique<MemorySecureStore>();
        memory = backend.get();
        memory->values.insert(tarovel::SettingsKeys::installId, QStringLiteral("0123456789abcdef0123456789abcdef"));
        if (token)
            memory->values.insert(tarovel::SettingsKeys::accessToken, *token);
        settings = std::make_unique<tarovel::SettingsStore>(std::move(backend));
        api = std::make_unique<tarovel::ApiClient>(*settings,
                                                   tarovel::ApiClient::Options{server.baseUrl(), {}, kTimeouts});
    }
};

} // namespace testsupport
