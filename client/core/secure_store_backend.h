#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tarovel {

// Where the settings live. The shipped client uses the platform's secure store;
// tests put an in-memory one with injected delays and failures in its place.
// Every failure is thrown as LocalError; a missing key reads as absent and
// deletes as a success.
class SecureStoreBackend
{
public:
    virtual ~SecureStoreBackend() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace tarovel
