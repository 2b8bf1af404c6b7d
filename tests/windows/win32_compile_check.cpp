// Links every function of host/platform/windows, so that a successful link
// proves each one resolves against the system libraries. Built by
// scripts/check-windows with mingw-w64; it is not meant to be run here. Run
// on Windows with an argument it also exercises the key and frame calls.

#include "host/platform/windows/win32_api.h"

#include "host/platform/windows/win32_crypto.h"
#include "host/platform/windows/win32_device_key.h"
#include "host/platform/windows/win32_hardening.h"
#include "host/platform/windows/win32_host_names.h"
#include "host/platform/windows/win32_process_job.h"
#include "host/platform/windows/win32_secret_bytes.h"
#include "host/platform/windows/win32_single_instance.h"
#include "host/platform/windows/win32_window_frame.h"
#include "host/platform/windows/win32_window_ops.h"

#include <cstdio>

namespace {

// Each address is taken, so none can be dropped before the link resolves it.
template <typename... Functions>
int countResolved(Functions... functions)
{
    // The fold adds 1 for each address that is not null. It needs at least one argument, because +
    // has no result for an empty pack.
    return ((functions != nullptr ? 1 : 0) + ...);
}

// Calls the layer for real, with hardening and the environment first and the job last. Most
// results are only printed, not checked, so the output has to be read to judge a run.
int exercise()
{
    using namespace host::win32;
    const HardeningResult hardened = hardenProcess();
    clearWebView2Environment();
    clearEnvironmentVariables({L"QTWEBENGINE_CHROMIUM_FLAGS"});
    attachDebugConsole();

    Win32SingleInstance instance;
    // When another instance already holds the place, it is notified and this run ends with 0,
    // before any window or key call.
    if (!instance.acquire()) {
        instance.notifyFirstInstance();
        return 0;
    }
    instance.createHelperWindow([] {});

    // The helper window created above carries the host's class and title, so the frame calls can
    // have a window to work on without the host running. If none is found they are skipped.
    HWND window = FindWindowW(kHostWindowClass, kHostWindowTitle);
    if (window) {
        prepareCaptionlessFrame(window);
        applySystemTheme(window);
        RECT rect{0, 0, 100, 100};
        removeCaption(window, rect);
        MINMAXINFO limits{};
        applyMinimumTrackSize(window, limits);
        LRESULT result = 0;
        handleFrameMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits), &result);
        shortcutCodeFor(window, kShortcutKeyMessage, 1);
        focusView(window);
        Win32SingleInstance::bringToFront(window);
    }

    const std::string publicKey = exportDevicePublicKey();
    const std::optional<std::string> opened = openSealed(L"", L"", L"", "");
    Bytes decoded;
    base64Decode(L"AAAA", decoded);
    SecretBytes contentKey(kContentKeySize);
    std::string text;
    // The data is exactly one tag long with no ciphertext before it, and key and nonce have their
    // full sizes, so no length is too short.
    aesGcmOpen(contentKey, Bytes(kNonceSize), Bytes(kTagSize), "aad", text);
    wipeString(text);
    // A zero handle means there is no key to use and skips the block. Otherwise the handle belongs
    // to this function and has to be freed once the calls are done.
    if (NCRYPT_KEY_HANDLE key = openDeviceKey(false)) {
        selfTestDeviceKey(key);
        unwrapContentKey(key, decoded, contentKey);
        NCryptFreeObject(key);
    }
    std::printf("hardened %d%d%d, key %zu chars, opened %d, job %d, scale %d\n", hardened.heapTerminationOnCorruption,
                hardened.dllSearchRestricted, hardened.imageLoadPolicy, publicKey.size(), opened.has_value(),
                coreJob() != nullptr, scaleForDpi(kMinimumWindowWidth, windowDpi(window)));
    // This result alone decides the exit code from here. The process adopts itself only after
    // printing, since closing the job ends the processes in it.
    return adoptProcess(GetCurrentProcessId()) ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t **)
{
    using namespace host::win32;
    // A function missing from this list is not covered by the link check. base64Encode is
    // overloaded, so a cast names each version and both are listed.
    const int resolved = countResolved(
        &hardenProcess, &clearWebView2Environment, &clearEnvironmentVariables, &attachDebugConsole, &scaleForDpi,
        &windowDpi, &scaledWindowRect, &minimumTrackSize, &frameMetricsForDpi, &captionlessClientRect,
        &prepareCaptionlessFrame, &removeCaption, &applyMinimumTrackSize, &applySystemTheme,
        &handleFrameMessage, &shortcutCodeFor, &startWindowMove, &startTopResize, &minimizeWindow, &toggleMaximized,
        &closeWindow, &focusView, &openDeviceKey, &selfTestDeviceKey, &exportDevicePublicKey, &exportPublicKeyInfo,
        &encodePublicKeyInfo,        &unwrapContentKey,
        &openSealed, &base64Decode, static_cast<std::string (*)(const Bytes &)>(&base64Encode),
        static_cast<std::string (*)(const std::uint8_t *, std::size_t)>(&base64Encode), &aesGcmOpen, &wipeString,
        &coreJob, &adoptProcess, &Win32SingleInstance::bringToFront);
    // Without an argument no function of the layer is called; the addresses are only counted.
    if (argc < 2) {
        std::printf("%d functions resolved\n", resolved);
        return 0;
    }
    return exercise();
}
