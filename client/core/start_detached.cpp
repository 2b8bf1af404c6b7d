#include "start_detached.h"

namespace tarovel {

namespace {

// Its parameters live in its own frame, so nothing here refers to the
// caller's, which may be gone by the time the task ends.
QCoro::Task<> awaitLogged(QCoro::Task<> task, QMessageLogger::CategoryFunction category, const char *what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qCWarning(category) << what << "failed";
    }
}

} // namespace

void startDetached(QCoro::Task<> task, QMessageLogger::CategoryFunction category, const char *what)
{
    // Dropping the returned handle is safe: QCoro frees a finished frame
    // once nothing holds it.
    awaitLogged(std::move(task), category, what);
}

} // namespace tarovel
