#include "host/platform/windows/win32_api.h"

#include "host/platform/windows/win32_process_job.h"

namespace host::win32 {

namespace {
INIT_ONCE g_coreJobOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK createCoreJob(PINIT_ONCE, PVOID, PVOID *context)
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        // A job without the limit still groups the cores; nothing better is
        // to be had, so the result is not acted on.
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
    // Kernel handles are multiples of four, clear of the two bits INIT_ONCE keeps.
    *context = job;
    return TRUE;
}
} // namespace

HANDLE coreJob()
{
    PVOID job = nullptr;
    if (!InitOnceExecuteOnce(&g_coreJobOnce, &createCoreJob, nullptr, &job))
        return nullptr;
    return static_cast<HANDLE>(job);
}

bool adoptProcess(DWORD processId)
{
    HANDLE job = coreJob();
    HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, processId);
    if (!job || !process) {
        if (process)
            CloseHandle(process);
        return false;
    }
    const bool assigned = AssignProcessToJobObject(job, process) != FALSE;
    CloseHandle(process);
    return assigned;
}

} // namespace host::win32
