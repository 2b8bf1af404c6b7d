// The answer to a workspace's heartbeat.

#include "fuzz/json_answer.h"

#include "client/workspace/heartbeat_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) { tarovel::readHeartbeatResult(answer); });
}
