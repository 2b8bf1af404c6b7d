// The sign-in answers: the result of a code or password sign-in (a session,
// or the full device slots with their devices), the session of a freed
// device slot, and the lifetime of a requested code. The devices' last
// activity goes on to the text the device-limit dialog shows.

#include "fuzz/json_answer.h"

#include "client/core/auth_api.h"
#include "client/core/json_reader.h"
#include "client/core/last_seen_format.h"
#include "client/core/login_result.h"

#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        try {
            readRequestCodeTtl(answer);
        } catch (const FormatError &) {
        }
        try {
            readLoginSession(requireObject(answer, QStringLiteral("free-device answer")));
        } catch (const FormatError &) {
        }
        const LoginResult result = readLoginResult(requireObject(answer, QStringLiteral("sign-in answer")));
        if (const auto *slot = std::get_if<DeviceSlotRequired>(&result)) {
            const QDateTime now = QDateTime::fromSecsSinceEpoch(1'750'000'000);
            for (const ActiveDevice &device : slot->devices)
                formatLastSeen(device.lastSeen, now);
        }
    });
}
