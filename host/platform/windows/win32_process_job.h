#pragma once

#include "host/platform/windows/win32_api.h"

namespace host::win32 {

// The job whose processes the system ends when the host ends: made on first
// use, with kill-on-job-close, and never closed by the host, so the system
// closes it with the process. Null when it could not be made; that is not
// tried again.
HANDLE coreJob();

// Puts the process with this id into the core job. True when it is in it.
bool adoptProcess(DWORD processId);

} // namespace host::win32
