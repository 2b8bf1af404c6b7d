#pragma once

#include <QCoroTask>
#include <QObject>

namespace tarovel {

// What the home shell needs of the proxy connection, which the proxy
// subsystem owns and registers: whether it is on, restoring the saved choice
// at start, the health check on return to the foreground, and the switch-off
// with a full reset before sign-out. changed() follows every visible change.
class ShellProxy : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool connected() const = 0;
    virtual QCoro::Task<> restoreSaved() = 0;
    virtual QCoro::Task<> checkHealth() = 0;
    virtual QCoro::Task<> disconnect(bool reset = false) = 0;

signals:
    void changed();
};

} // namespace tarovel
