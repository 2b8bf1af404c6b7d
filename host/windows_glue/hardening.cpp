// Windows back end of host/platform/hardening.h, over the Win32 layer.

#include "host/platform/hardening.h"

#include "host/platform/windows/win32_hardening.h"

#include <QCoreApplication>

namespace host {

namespace windows_glue {
// The frame hooks of window_frame_filter.cpp; they need the application
// object, which does not exist yet when the process is hardened.
void installWindowFrameHooks();
} // namespace windows_glue

void hardenProcess()
{
    // Before any library is loaded by name and before the web engine reads
    // its environment.
    win32::hardenProcess();
    win32::clearWebView2Environment();
    // The web engine's own injection points: its arguments, its debugger,
    // its browser executable. Windows has no root to keep the sandbox switch
    // for, so that one goes too.
    win32::clearEnvironmentVariables({
        L"QTWEBENGINE_CHROMIUM_FLAGS",
        L"QTWEBENGINE_REMOTE_DEBUGGING",
        L"QTWEBENGINEPROCESS_PATH",
        L"QTWEBENGINE_DISABLE_SANDBOX",
    });
    // A GUI program has no console of its own; one started from a console
    // or under a debugger writes there.
    win32::attachDebugConsole();

    qAddPreRoutine(&windows_glue::installWindowFrameHooks);
}

} // namespace host
