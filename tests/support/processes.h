#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace testsupport {

// Exists and has not ended: a zombie has ended, only its parent has not
// collected it yet.
bool isProcessRunning(qint64 pid);

// Writes all of data to standard output unbuffered, for fake programs whose
// output timing is what a test checks.
void writeAllToStdout(const QByteArray &data);

} // namespace testsupport
