#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <type_traits>

namespace testsupport {

// Runs a task to its end in a nested event loop and returns its value or
// rethrows its exception. QCoro::waitFor loses a thrown exception and never
// returns; a test stuck past the limit stops the program instead of hanging.
template<typename T>
T await(QCoro::Task<T> task, int limitMs = 60000)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};

    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();

    if (!done) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
            std::fprintf(stderr, "testsupport::await: a task did not finish within %d ms\n", limitMs);
            std::abort();
        });
        limit.start(limitMs);
        loop.exec();
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

} // namespace testsupport
