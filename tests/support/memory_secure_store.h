#pragma once

#include "client/core/secure_store_backend.h"

#include <QMap>
#include <QSet>
#include <QString>

namespace testsupport {

// An in-memory secure store whose answers can be slowed down or refused, for
// the paths the real keyring cannot be made to take on demand.
class MemorySecureStore : public tarovel::SecureStoreBackend
{
public:
    QMap<QString, QString> values;
    int delayMs = 0;
    QSet<QString> failRead;
    QSet<QString> failWrite;
    QSet<QString> failRemove;
    QMap<QString, int> reads;
    QMap<QString, int> writes;
    QMap<QString, int> removes;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QCoro::Task<> pause();
};

} // namespace testsupport
