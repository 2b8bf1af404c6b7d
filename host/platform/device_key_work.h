#pragma once

#include "engine/gui_thread.h"

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace host {

// A device key's work on short-lived threads: one detached thread per task,
// no pool and no limit. Each result comes back to the GUI thread and is
// delivered only while this object lives. Used from the GUI thread.
class DeviceKeyWork
{
public:
    DeviceKeyWork() = default;
    // Results still out are dropped with it.
    ~DeviceKeyWork() = default;

    DeviceKeyWork(const DeviceKeyWork &) = delete;
    DeviceKeyWork &operator=(const DeviceKeyWork &) = delete;

    // Runs task on a thread of its own, then done with its result, later on
    // the GUI thread. A task that throws, or one no thread could be had for,
    // gives Result{}. What task holds goes on its thread, so it must not own
    // anything that belongs to the GUI thread.
    template<typename Result>
    void run(std::function<Result()> task, std::function<void(Result)> done)
    {
        // Written by the thread before it posts, read here after the post.
        auto slot = std::make_shared<Result>();
        const quint64 id = m_state->park([done = std::move(done), slot] { done(std::move(*slot)); });
        auto deliver = [weak = std::weak_ptr<State>(m_state), id] {
            if (const std::shared_ptr<State> state = weak.lock())
                state->deliver(id);
        };
        const bool started = startThread([task = std::move(task), slot, deliver] {
            try {
                *slot = task();
            } catch (...) {
            }
            engine::postToGuiThread(deliver);
        });
        if (!started)
            engine::postToGuiThread(deliver);
    }

    // Waits until no key work runs on any thread, at most limit; false when
    // some still does. Detached threads cannot be joined, so a key waits for
    // them to drain as it goes, and none is left inside a crypto library while
    // the program tears itself down.
    static bool waitIdle(std::chrono::milliseconds limit) { return threads().waitIdle(limit); }

private:
    class State
    {
    public:
        quint64 park(std::function<void()> deliver)
        {
            const quint64 id = ++m_lastId;
            m_waiting.emplace(id, std::move(deliver));
            return id;
        }

        void deliver(quint64 id)
        {
            const auto found = m_waiting.find(id);
            if (found == m_waiting.end())
                return;
            // Taken out first: the answer may well start more work.
            const std::function<void()> deliver = std::move(found->second);
            m_waiting.erase(found);
            deliver();
        }

    private:
        std::unordered_map<quint64, std::function<void()>> m_waiting;
        quint64 m_lastId = 0;
    };

    class Threads
    {
    public:
        void started()
        {
            const std::lock_guard lock(m_mutex);
            ++m_running;
        }

        void finished()
        {
            {
                const std::lock_guard lock(m_mutex);
                --m_running;
            }
            m_idle.notify_all();
        }

        bool waitIdle(std::chrono::milliseconds limit)
        {
            std::unique_lock lock(m_mutex);
            return m_idle.wait_for(lock, limit, [this] { return m_running == 0; });
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_idle;
        int m_running = 0;
    };

    // Never destroyed, since a thread may still count down while the
    // program's statics go.
    static Threads &threads()
    {
        static auto *count = new Threads;
        return *count;
    }

    // False when no thread could be had; work has then not run.
    static bool startThread(std::function<void()> work)
    {
        Threads &count = threads();
        count.started();
        try {
            std::thread([work = std::move(work), &count]() mutable {
                work();
                // What the work holds (key bytes among it) goes before the
                // count says this thread is done.
                work = nullptr;
                count.finished();
            }).detach();
            return true;
        } catch (const std::system_error &) {
            count.finished();
            return false;
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace host
