#include "host/platform/windows/win32_api.h"

#include "host/platform/windows/win32_hardening.h"

#include <cstdio>
#include <cstdlib>
#include <io.h>

namespace host::win32 {

HardeningResult hardenProcess()
{
    HardeningResult result;
    result.heapTerminationOnCorruption =
        HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0) != FALSE;

    // The empty text takes the current folder out of the search path that
    // SetDefaultDllDirectories leaves to LoadLibrary callers without flags.
    result.dllSearchRestricted = SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) != FALSE
        && SetDllDirectoryW(L"") != FALSE;

    PROCESS_MITIGATION_IMAGE_LOAD_POLICY imageLoad{};
    imageLoad.NoRemoteImages = 1;
    imageLoad.NoLowMandatoryLabelImages = 1;
    result.imageLoadPolicy = SetProcessMitigationPolicy(ProcessImageLoadPolicy, &imageLoad, sizeof(imageLoad)) != FALSE;
    return result;
}

namespace {
void clearVariable(const wchar_t *name)
{
    // An empty value removes the C runtime's entry; the runtime passes the
    // removal on to the system's block as well, and the second call covers a
    // runtime that does not.
    _wputenv_s(name, L"");
    SetEnvironmentVariableW(name, nullptr);
}
} // namespace

void clearEnvironmentVariables(std::initializer_list<const wchar_t *> names)
{
    for (const wchar_t *name : names)
        clearVariable(name);
}

void clearWebView2Environment()
{
    for (const wchar_t *name : kWebView2Variables)
        clearVariable(name);
}

bool attachDebugConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE *stream = nullptr;
        _wfreopen_s(&stream, L"CONOUT$", L"w", stdout);
        _wfreopen_s(&stream, L"CONOUT$", L"w", stderr);
        return true;
    }
    if (!IsDebuggerPresent() || !AllocConsole())
        return false;
    FILE *stream = nullptr;
    if (_wfreopen_s(&stream, L"CONOUT$", L"w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (_wfreopen_s(&stream, L"CONOUT$", L"w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::fflush(stdout);
    std::fflush(stderr);
    return true;
}

} // namespace host::win32
