/*
 * Simulates time for code that sleeps or ticks. sleep() and every() only note a due time in one of
 * two lists. advance() then takes the earliest entry, sets the clock to its due time, fires it and
 * runs the event loop before looking again. Work that a wake-up or tick adds within the same span
 * is therefore fired in the same call.
 */
#include "tests/support/virtual_timers.h"

#include <QCoreApplication>
#include <QCoroSignal>

#include <algorithm>

namespace testsupport {

// The caller's handle for a periodic entry. It reaches its owner through a weak pointer, so a
// handle that outlives the timers stops without touching them. Destroying the handle stops the
// ticks.
class VirtualTimers::Timer final : public tarovel::RepeatingTimer
{
public:
    explicit Timer(std::weak_ptr<VirtualTimers *> owner)
        : m_owner(std::move(owner))
    {
    }
    ~Timer() override { stop(); }

    bool isActive() const override { return m_active; }
    void stop() override
    {
        if (!m_active)
            return;
        m_active = false;
        if (const auto owner = m_owner.lock())
            (*owner)->unregister(this);
    }

private:
    std::weak_ptr<VirtualTimers *> m_owner;
    bool m_active = true;
};

VirtualTimers::VirtualTimers(QDateTime start)
    : m_now(std::move(start))
    , m_alive(std::make_shared<VirtualTimers *>(this))
{
}

VirtualTimers::~VirtualTimers()
{
    // Goes first, so that handles destroyed by the coroutines resumed below no longer call
    // unregister().
    m_alive.reset();
    // Woken rather than left hanging, so their frames end.
    std::vector<Sleeper> sleepers = std::move(m_sleepers);
    for (Sleeper &sleeper : sleepers)
        sleeper.woken->fire();
    // The wake-ups are queued calls on the events, so they must run while the local list still
    // owns those events.
    settle();
}

QCoro::Task<> VirtualTimers::sleep(std::chrono::milliseconds wait)
{
    ++m_sleepsStarted;
    auto woken = std::make_unique<tarovel::OneShotEvent>();
    // Taken before the event moves into the list. The list may reallocate, but the event itself
    // stays where it is on the heap.
    QPointer<tarovel::OneShotEvent> event = woken.get();
    m_sleepers.push_back({m_now.addMSecs(wait.count()), std::move(woken)});
    co_await qCoro(event.data(), &tarovel::OneShotEvent::fired);
}

// The first tick comes one full period from now, not at once. The period must be positive, or the
// due time would never pass the end of advance().
std::unique_ptr<tarovel::RepeatingTimer> VirtualTimers::every(std::chrono::milliseconds period,
                                                             std::function<void()> tick)
{
    auto timer = std::make_unique<Timer>(m_alive);
    m_timers.push_back({timer.get(), period, m_now.addMSecs(period.count()), std::move(tick)});
    return timer;
}

int VirtualTimers::activeTimers() const
{
    return int(m_timers.size());
}

void VirtualTimers::unregister(Timer *timer)
{
    std::erase_if(m_timers, [timer](const Periodic &p) { return p.timer == timer; });
}

void VirtualTimers::settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// An entry due exactly at the end still fires: with a period of 250 ms, advancing 1000 ms ticks at
// 250, 500, 750 and 1000. Both lists are searched anew on each pass, because what was fired may
// have added or removed entries.
void VirtualTimers::advance(std::chrono::milliseconds span)
{
    const QDateTime end = m_now.addMSecs(span.count());
    for (;;) {
        // The earliest event due by the end; sleepers first at a tie, as a
        // wake-up queued earlier would run first.
        auto sleeper = std::min_element(m_sleepers.begin(), m_sleepers.end(),
                                        [](const Sleeper &a, const Sleeper &b) { return a.due < b.due; });
        auto timer = std::min_element(m_timers.begin(), m_timers.end(),
                                      [](const Periodic &a, const Periodic &b) { return a.due < b.due; });
        const bool sleeperDue = sleeper != m_sleepers.end() && sleeper->due <= end;
        const bool timerDue = timer != m_timers.end() && timer->due <= end;
        if (!sleeperDue && !timerDue)
            break;
        if (sleeperDue && (!timerDue || sleeper->due <= timer->due)) {
            // The clock stands at the due time while the sleeper runs, so a new sleep counts from
            // there.
            m_now = sleeper->due;
            std::unique_ptr<tarovel::OneShotEvent> woken = std::move(sleeper->woken);
            m_sleepers.erase(sleeper);
            woken->fire();
            // The sleeper resumes through a queued call on the event itself:
            // the event lives until that call has run.
            settle();
            continue;
        } else {
            m_now = timer->due;
            // The next due time is set before the tick runs, because the tick may change the list
            // and leave this iterator invalid.
            timer->due = timer->due.addMSecs(timer->period.count());
            ++m_ticksFired;
            // A copy: the tick may stop its own timer.
            const std::function<void()> tick = timer->tick;
            tick();
        }
        settle();
    }
    // The clock covers the whole span even when nothing was due.
    m_now = end;
}

} // namespace testsupport
