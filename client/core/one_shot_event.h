#pragma once

#include <QObject>

namespace tarovel {

// Something a coroutine can wait for with qCoro(event, &OneShotEvent::fired),
// used where several callers share one pending computation.
class OneShotEvent : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool hasFired() const { return m_fired; }
    void fire()
    {
        m_fired = true;
        emit fired();
    }

signals:
    void fired();

private:
    bool m_fired = false;
};

} // namespace tarovel
