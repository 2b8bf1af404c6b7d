#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

namespace testsupport {

// Holds every step that passes it until it is opened, so a test can stop an
// operation at a chosen wait and look at the state meanwhile.
class Gate : public QObject
{
    Q_OBJECT

public:
    // Steps waiting at the gate now.
    int waiting = 0;

    QCoro::Task<> pass()
    {
        ++waiting;
        if (!m_open)
            co_await qCoro(this, &Gate::opened);
        --waiting;
    }
    void open()
    {
        m_open = true;
        emit opened();
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

} // namespace testsupport
