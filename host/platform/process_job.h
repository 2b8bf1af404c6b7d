#pragma once

#include <QtGlobal>

namespace host {

// The job whose processes end when the host ends. True when the process with
// this id now belongs to it.
//
// Linux has no job object: a child already gets the parent-death signal when
// it is started (prepareChildProcess on the client's side), so adopting only
// confirms that pid is a running child of this process. Anything else,
// including a process of another parent, answers false.
bool adoptIntoProcessJob(qint32 pid);

} // namespace host
