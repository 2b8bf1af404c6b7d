#pragma once

#include <QObject>

namespace tarovel {

// The application's lifecycle as the shell and the pages hear it: the one
// place that listens to the platform, so tests can drive a resume by hand.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    explicit AppLifecycle(QObject *parent = nullptr);

    // Follows the running QGuiApplication's state.
    static AppLifecycle &instance();

    // Tells every listener; becoming active also counts as a resume.
    void notify(Qt::ApplicationState state);

signals:
    void stateChanged(Qt::ApplicationState state);
    // The application became active again, e.g. after the browser.
    void resumed();
};

AppLifecycle &appLifecycle();

} // namespace tarovel
