#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace tarovel {

// A repeating timer; it stops when stopped or destroyed.
class RepeatingTimer
{
public:
    virtual ~RepeatingTimer() = default;
    virtual bool isActive() const = 0;
    virtual void stop() = 0;
};

// Time as the pages that poll and wait see it, so that tests can run a
// 200-second poll on virtual time.
class Timers
{
public:
    virtual ~Timers() = default;

    virtual QDateTime now() const = 0;
    virtual QCoro::Task<> sleep(std::chrono::milliseconds wait) = 0;
    // Calls tick every period from the event loop. A tick does not wait for
    // the work the one before it started.
    virtual std::unique_ptr<RepeatingTimer> every(std::chrono::milliseconds period, std::function<void()> tick) = 0;
};

// The wall clock and Qt's timers.
Timers &systemTimers();

} // namespace tarovel
