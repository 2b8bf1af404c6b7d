#pragma once

class QWidget;

namespace engine {

// Logs, once, the steady-clock time at which the window is first exposed
// (category "tarovel.startup", info level: QT_LOGGING_RULES="tarovel.startup.info=true").
// The start-up benchmark reads it; it costs one event filter otherwise.
void logFirstExpose(QWidget &window);

} // namespace engine
