#pragma once

#include "host/platform/windows/win32_api.h"

#include <functional>

namespace host::win32 {

// One running program per logon session: the named mutex "Local\TarovelPanel"
// and, in the first instance, a hidden helper window of the class
// PANEL_HOST_WINDOW that a later start finds and asks to bring the program
// forward. The program's real window is Qt's, with a class name of Qt's own,
// so the helper is what FindWindowW looks for.
class Win32SingleInstance
{
public:
    using ActivationHandler = std::function<void()>;

    Win32SingleInstance() = default;
    // Destroys the helper window. The mutex stays held until the process
    // ends, so no later start can take over while this one shuts down.
    ~Win32SingleInstance();

    Win32SingleInstance(const Win32SingleInstance &) = delete;
    Win32SingleInstance &operator=(const Win32SingleInstance &) = delete;

    // Creates the mutex, initially owned. True for the first instance, and
    // also when the mutex cannot be made at all: running beats refusing.
    bool acquire();
    bool isFirstInstance() const { return m_first; }

    // First instance only: the hidden helper window. onActivate runs on the
    // thread that calls this (its message loop delivers the helper's
    // messages) each time a later start asks. False when the window cannot
    // be made; the program then runs, but cannot be brought forward.
    bool createHelperWindow(ActivationHandler onActivate);

    // A later start: looks the helper up 20 times, 150 ms apart, lets its
    // process take the foreground and posts it the activation message. True
    // when the message was posted.
    bool notifyFirstInstance();

    // Restores window when minimised (a maximised window comes back
    // maximised) and brings it to the front.
    static void bringToFront(HWND window);

private:
    static LRESULT CALLBACK helperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HANDLE m_mutex = nullptr;
    HWND m_helper = nullptr;
    bool m_classRegistered = false;
    bool m_first = false;
    ActivationHandler m_onActivate;
};

} // namespace host::win32
