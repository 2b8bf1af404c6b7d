#pragma once

#include <initializer_list>

class QWidget;

namespace engine {

// A screen of the interface, known by the class of its widget
// ("tarovel::LoginScreen"), and the name its line in the log goes by.
struct PaintedScreen
{
    const char *mark;
    const char *className;
};

// Logs, once per screen, the steady-clock time at which the first frame that
// painted the screen (its widget or anything inside it) has been flushed to
// the window: "painted MARK NANOSECONDS" (category "tarovel.startup", info
// level: QT_LOGGING_RULES="tarovel.startup.info=true"). The start-up benchmark
// reads it; it costs one check otherwise.
// Call it before anything else filters the window's events: it has to see them last.
void logPaintedScreens(QWidget &window, std::initializer_list<PaintedScreen> screens);

} // namespace engine
