#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace testsupport {

// The longest time the GUI thread went without running its event loop while
// the watch was on: how long a click would have waited. A timer ticks every
// few milliseconds; a gap between two ticks is time spent elsewhere.
class StallWatch
{
public:
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers make every step several times slower, more so on a
    // loaded machine; the faults this catches stall for many seconds anyway.
    static constexpr qint64 kAnswerWithinMs = 3000;
#else
    // Kept well under the second a user notices, with room for a slow machine.
    static constexpr qint64 kAnswerWithinMs = 1000;
#endif

    StallWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_timer.start();
    }

    // Including the stretch since the last tick, which may still be going on.
    qint64 longestMs() const { return std::max(m_longest, m_sinceTick.elapsed()); }

    // The same once what the window shows is laid out and painted and the
    // event loop has turned again.
    qint64 longestMsOnceShown(QWidget &window)
    {
        window.grab();
        QTest::qWait(50);
        return longestMs();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

} // namespace testsupport
