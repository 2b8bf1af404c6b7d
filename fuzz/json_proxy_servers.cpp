// The proxy server list.

#include "fuzz/json_answer.h"

#include "client/proxy/proxy_server.h"

// Reads the answer as a proxy server list and checks each country: a missing one passes, while an
// empty or untrimmed one aborts through expect.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        for (const tarovel::ProxyServer &server : tarovel::readProxyServerList(answer)) {
            fuzzing::expect(!server.country || (!server.country->isEmpty() && *server.country == server.country->trimmed()),
                            "a country is trimmed and never blank");
        }
    });
}
