#pragma once

class QProcess;

namespace tarovel {

// Makes a child started through process end with this program, however this
// program ends (even by SIGKILL). Call before start(), and start the process
// from the GUI thread: on Linux the child is tied to the thread that forks it,
// so a child started from a short-lived thread would die with that thread.
// Keeps any child-process modifier already set, running it first.
void prepareChildProcess(QProcess &process);

} // namespace tarovel
