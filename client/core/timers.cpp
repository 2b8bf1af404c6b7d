/*
 * Implements Timers on the system clock, QCoro's sleep and QTimer. A repeating timer is handed out
 * as a unique_ptr, so it ticks only while the caller keeps it.
 */
#include "timers.h"

#include <QCoroTimer>
#include <QTimer>

namespace tarovel {

namespace {

class QtRepeatingTimer final : public RepeatingTimer
{
public:
    QtRepeatingTimer(std::chrono::milliseconds period, std::function<void()> tick)
    {
        m_timer.setInterval(period);
        // Connected without a context object, so the connection ends only with m_timer; whatever
        // tick captures must stay valid until the timer is stopped or destroyed.
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start();
    }

    bool isActive() const override { return m_timer.isActive(); }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

class SystemTimers final : public Timers
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }

    QCoro::Task<> sleep(std::chrono::milliseconds wait) override { co_await QCoro::sleepFor(wait); }

    std::unique_ptr<RepeatingTimer> every(std::chrono::milliseconds period, std::function<void()> tick) override
    {
        return std::make_unique<QtRepeatingTimer>(period, std::move(tick));
    }
};

} // namespace

Timers &systemTimers()
{
    static SystemTimers timers;
    return timers;
}

} // namespace tarovel
