#include "host/platform/windows/win32_api.h"

#include "host/platform/windows/win32_host_names.h"
#include "host/platform/windows/win32_single_instance.h"

#include <utility>

namespace host::win32 {

namespace {
constexpr int kLookupTries = 20;
constexpr DWORD kLookupDelayMs = 150;

HINSTANCE programInstance()
{
    return GetModuleHandleW(nullptr);
}
} // namespace

Win32SingleInstance::~Win32SingleInstance()
{
    if (m_helper) {
        SetWindowLongPtrW(m_helper, GWLP_USERDATA, 0);
        DestroyWindow(m_helper);
    }
    if (m_classRegistered)
        UnregisterClassW(kHostWindowClass, programInstance());
    // m_mutex is left open on purpose: the system releases it with the process.
}

bool Win32SingleInstance::acquire()
{
    if (m_first)
        return true;
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kInstanceMutexName);
    const DWORD error = GetLastError();
    if (mutex && error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    // No handle at all: the program runs as if it were alone.
    m_mutex = mutex;
    m_first = true;
    return true;
}

bool Win32SingleInstance::createHelperWindow(ActivationHandler onActivate)
{
    if (m_helper)
        return true;
    m_onActivate = std::move(onActivate);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &Win32SingleInstance::helperProc;
    windowClass.hInstance = programInstance();
    windowClass.hIcon = LoadIconW(programInstance(), MAKEINTRESOURCEW(kProgramIconId));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.lpszClassName = kHostWindowClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    m_classRegistered = true;

    // A real top-level window, never shown: FindWindowW does not see
    // message-only windows. The tool-window style keeps it off the task bar
    // and the Alt+Tab list should anything ever show it.
    m_helper = CreateWindowExW(WS_EX_TOOLWINDOW, kHostWindowClass, kHostWindowTitle, WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, programInstance(), this);
    return m_helper != nullptr;
}

LRESULT CALLBACK Win32SingleInstance::helperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto *self = reinterpret_cast<Win32SingleInstance *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kActivateMessage) {
        // The message carries nothing; whoever sent it can only ask for what
        // starting the program again would do.
        if (self && self->m_onActivate)
            self->m_onActivate();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool Win32SingleInstance::notifyFirstInstance()
{
    for (int attempt = 1; attempt <= kLookupTries; ++attempt) {
        // The first instance may still be starting, before its helper exists.
        if (HWND helper = FindWindowW(kHostWindowClass, kHostWindowTitle)) {
            DWORD owner = 0;
            if (GetWindowThreadProcessId(helper, &owner) && owner)
                // Only a process that has the foreground may pass it on; the
                // first instance could not take it by itself.
                AllowSetForegroundWindow(owner);
            return PostMessageW(helper, kActivateMessage, 0, 0) != FALSE;
        }
        if (attempt < kLookupTries)
            Sleep(kLookupDelayMs);
    }
    return false;
}

void Win32SingleInstance::bringToFront(HWND window)
{
    if (!window || !IsWindow(window))
        return;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

} // namespace host::win32
