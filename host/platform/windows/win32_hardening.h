#pragma once

#include <initializer_list>

namespace host::win32 {

// What each step of the process hardening achieved. A step that fails leaves
// the program running; the caller may log it.
struct HardeningResult
{
    bool heapTerminationOnCorruption = false;
    bool dllSearchRestricted = false;
    bool imageLoadPolicy = false;
};

// Before anything loads a library or reads the environment: the process ends
// on heap corruption; libraries load from the program's folder and the
// system folders only, never the current folder; no image from a remote
// share or of low integrity is loaded.
HardeningResult hardenProcess();

// The variables that point the embedded browser at another executable, other
// arguments, another data folder or a script debugger.
inline constexpr const wchar_t *kWebView2Variables[] = {
    L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
    L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
    L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
    L"WEBVIEW2_USER_DATA_FOLDER",
    L"WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER",
    L"WEBVIEW2_WAIT_FOR_SCRIPT_DEBUGGER",
};

// Removes each variable from both copies of the environment: the system's,
// which the browser's own processes read, and the C runtime's, which getenv
// and Qt read. Failures are ignored: an absent variable is the aim.
void clearEnvironmentVariables(std::initializer_list<const wchar_t *> names);
void clearWebView2Environment();

// A host started from a console writes to that console; one started by a
// debugger without a console gets a new one; otherwise nothing is created.
// True when standard output now goes to a console.
bool attachDebugConsole();

} // namespace host::win32
