/*
 * Logs when a window first appears: logFirstExpose() puts an event filter on the native window,
 * and the filter writes the time and removes itself.
 */
#include "first_expose_log.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <chrono>

Q_LOGGING_CATEGORY(lcStartup, "tarovel.startup", QtWarningMsg)

namespace engine {

namespace {

class FirstExposeFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) {
            auto *window = qobject_cast<QWindow *>(watched);
            // Expose events also arrive when a window stops being exposed; those are passed over
            // and the filter stays.
            if (window && window->isExposed()) {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
                qCInfo(lcStartup, "first expose %lld", static_cast<long long>(ns));
                watched->removeEventFilter(this);
                // Deferred because the filter is still running its own method.
                deleteLater();
            }
        }
        return false;
    }
};

} // namespace

void logFirstExpose(QWidget &window)
{
    // With the category off, neither the early native window nor the filter is made.
    if (!lcStartup().isInfoEnabled())
        return;
    window.winId(); // makes the native window, so its expose can be watched
    if (QWindow *handle = window.windowHandle())
        handle->installEventFilter(new FirstExposeFilter(handle));
}

} // namespace engine
