#include "host/platform/hardening.h"

#include <QtGlobal>

#include <unistd.h>

namespace host {

void hardenProcess()
{
    // Read by the web engine when it starts, so they must go before it exists.
    // The WebView2 names do nothing here; they are cleared all the same, as
    // on Windows, so no child started later sees them either.
    constexpr const char *kInjectedVariables[] = {
        "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
        "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
        "WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
        "WEBVIEW2_USER_DATA_FOLDER",
        "WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER",
        "WEBVIEW2_WAIT_FOR_SCRIPT_DEBUGGER",
        "QTWEBENGINE_CHROMIUM_FLAGS",
        "QTWEBENGINE_REMOTE_DEBUGGING",
        "QTWEBENGINEPROCESS_PATH",
    };
    for (const char *name : kInjectedVariables)
        qunsetenv(name);

    // The browser's sandbox cannot start as root, so only there may the
    // environment turn it off.
    if (geteuid() != 0)
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
}

} // namespace host
