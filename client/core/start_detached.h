#pragma once

#include <QCoroTask>
#include <QLoggingCategory>

namespace tarovel {

// Starts a task without waiting for it. A coroutine of its own awaits the
// task, so the task may outlive whoever started it, and catches whatever it
// throws: the failure is logged under the category as "<what> failed", never
// with the exception's text, which may carry a link, a token or a server's
// answer. A task that must not outlive an object holds a QPointer to it.
// what: a short literal, read when the task ends.
void startDetached(QCoro::Task<> task, QMessageLogger::CategoryFunction category, const char *what);

namespace detail {
template<typename T>
QCoro::Task<> droppingValue(QCoro::Task<T> task)
{
    co_await std::move(task);
}
} // namespace detail

// The same for a task whose value nobody reads.
template<typename T>
void startDetached(QCoro::Task<T> task, QMessageLogger::CategoryFunction category, const char *what)
{
    startDetached(detail::droppingValue(std::move(task)), category, what);
}

} // namespace tarovel
