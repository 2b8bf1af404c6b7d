#include "engine/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace engine {

void postToGuiThread(std::function<void()> task)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !task)
        return;
    // The application object lives as long as the loop, so queued work never
    // outlives its context, and it sits in the GUI thread whoever posts.
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

} // namespace engine
