#pragma once

// For test programs that link the host's code (tests/host, tests/proxy).

#include "host/platform/device_key_store.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <optional>

namespace testsupport {

// The device key's secure store in memory, answering later as the real one
// does, with the failures the real keyring cannot be made to show on demand.
class MemoryKeyStore : public host::DeviceKeyStore
{
public:
    std::optional<QByteArray> key;
    int delayMs = 0;
    bool failRead = false;
    bool failWrite = false;
    int reads = 0;
    int answeredReads = 0;
    int writes = 0;

    void read(ReadDone done) override
    {
        ++reads;
        QTimer::singleShot(delayMs, &m_context, [this, done] {
            ++answeredReads;
            if (failRead)
                done(ReadStatus::failed, {});
            else if (key)
                done(ReadStatus::found, *key);
            else
                done(ReadStatus::notFound, {});
        });
    }

    void write(QByteArray privateKey, WriteDone done) override
    {
        ++writes;
        QTimer::singleShot(delayMs, &m_context, [this, privateKey, done] {
            if (!failWrite)
                key = privateKey;
            done(!failWrite);
        });
    }

private:
    QObject m_context;
};

} // namespace testsupport
