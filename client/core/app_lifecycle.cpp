/*
 * Relays the application's state changes as Qt signals: each one goes out as stateChanged, and
 * Qt::ApplicationActive is followed by resumed.
 */
#include "app_lifecycle.h"

#include <QGuiApplication>

namespace tarovel {

AppLifecycle::AppLifecycle(QObject *parent)
    : QObject(parent)
{
}

AppLifecycle &AppLifecycle::instance()
{
    static AppLifecycle lifecycle;
    static bool following = false;
    // Tried again on each call until a QGuiApplication exists, then connected once, so calling
    // this early does not lose the connection.
    if (!following) {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            connect(app, &QGuiApplication::applicationStateChanged, &lifecycle, &AppLifecycle::notify);
            following = true;
        }
    }
    return lifecycle;
}

void AppLifecycle::notify(Qt::ApplicationState state)
{
    emit stateChanged(state);
    if (state == Qt::ApplicationActive)
        emit resumed();
}

AppLifecycle &appLifecycle()
{
    return AppLifecycle::instance();
}

} // namespace tarovel
