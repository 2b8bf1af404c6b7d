#include "client/core/child_process.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tarovel {

void prepareChildProcess(QProcess &process)
{
    const pid_t parent = getpid();
    const std::function<void()> earlier = process.childProcessModifier();
    // Runs in the forked child before exec: only async-signal-safe calls here.
    process.setChildProcessModifier([parent, earlier] {
        if (earlier)
            earlier();
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            _exit(127);
        // The parent may have died between fork and prctl; the signal would
        // then never come, so end now rather than run on unowned.
        if (getppid() != parent)
            _exit(127);
    });
}

} // namespace tarovel
