// Windows back end of host/platform/process_job.h: the kill-on-close job.

#include "host/platform/process_job.h"

#include "host/platform/windows/win32_process_job.h"

namespace host {

bool adoptIntoProcessJob(qint32 pid)
{
    // Unlike Linux, any process of this user could be put into the job and
    // would then end with the host; only the client asks, for the core it
    // has just started.
    if (pid <= 0)
        return false;
    return win32::adoptProcess(static_cast<DWORD>(pid));
}

} // namespace host
