#pragma once

#include "client/core/one_shot_event.h"
#include "client/core/timers.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace testsupport {

// Timers on a clock that moves only when the test moves it. Ticks and wake-ups
// fall due in time order while advance() runs; the events each one posts are
// processed before the next, so a coroutine it resumes reaches its next wait.
// Sleepers still waiting when the timers go are woken, so no frame is left
// suspended.
class VirtualTimers final : public tarovel::Timers
{
public:
    explicit VirtualTimers(QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    ~VirtualTimers() override;

    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds wait) override;
    std::unique_ptr<tarovel::RepeatingTimer> every(std::chrono::milliseconds period,
                                                   std::function<void()> tick) override;

    // The clock alone, firing nothing.
    void setNow(const QDateTime &now) { m_now = now; }
    void advance(std::chrono::milliseconds span);

    // Sleeps and ticks that are due so far, across the run.
    int sleepsStarted() const { return m_sleepsStarted; }
    int ticksFired() const { return m_ticksFired; }
    int activeTimers() const;
    int sleepers() const { return int(m_sleepers.size()); }

private:
    class Timer;
    struct Sleeper
    {
        QDateTime due;
        std::unique_ptr<tarovel::OneShotEvent> woken;
    };
    struct Periodic
    {
        Timer *timer;
        std::chrono::milliseconds period;
        QDateTime due;
        std::function<void()> tick;
    };

    void unregister(Timer *timer);
    static void settle();

    QDateTime m_now;
    std::vector<Sleeper> m_sleepers;
    std::vector<Periodic> m_timers;
    int m_sleepsStarted = 0;
    int m_ticksFired = 0;
    std::shared_ptr<VirtualTimers *> m_alive;
};

} // namespace testsupport
