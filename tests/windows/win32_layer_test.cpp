// Runs the host's Win32 layer (host/platform/windows): built by
// scripts/check-windows with mingw-w64 and run there under Wine. What Wine
// does not implement is noted there and checked on Windows.
//
//   win32_layer_test FIXTURES [EXPORTED_KEY]
//
// FIXTURES holds texts sealed on Linux by the test sealer (tests/windows/
// seal_fixtures.cpp); EXPORTED_KEY, when given, receives the public key
// exported here, for the Linux side to read back. The program starts itself
// again in the roles below for what needs a second process.

#include "host/platform/windows/win32_api.h"

#include "host/platform/windows/win32_crypto.h"
#include "host/platform/windows/win32_device_key.h"
#include "host/platform/windows/win32_hardening.h"
#include "host/platform/windows/win32_host_names.h"
#include "host/platform/windows/win32_process_job.h"
#include "host/platform/windows/win32_single_instance.h"
#include "host/platform/windows/win32_window_frame.h"
#include "host/platform/windows/win32_window_ops.h"

#include <wincrypt.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace host::win32;

// ---- checks -------------------------------------------------------------

int g_checks = 0;
int g_failures = 0;
bool g_underWine = false;

bool check(bool ok, const char *expression, int line, const std::string &context = {})
{
    ++g_checks;
    if (!ok) {
        ++g_failures;
        std::printf("FAIL line %d%s%s: %s\n", line, context.empty() ? "" : " ", context.c_str(), expression);
        std::fflush(stdout);
    }
    return ok;
}

#define CHECK(condition) check((condition), #condition, __LINE__)
#define CHECK_IN(context, condition) check((condition), #condition, __LINE__, (context))

void note(const char *format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::printf("note: ");
    std::vprintf(format, arguments);
    std::printf("\n");
    std::fflush(stdout);
    va_end(arguments);
}

bool detectWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool sameRect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string describe(const RECT &r)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

// ---- processes ------------------------------------------------------------

// Only reached when something is wrong; a loaded machine starts processes slowly.
constexpr DWORD kChildTimeoutMs = 60000;
constexpr DWORD kNoExitCode = 0xFFFFFFFF;

class Child
{
public:
    Child() = default;
    ~Child()
    {
        if (m_info.hProcess) {
            // A child a failed check left behind.
            if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(m_info.hProcess, 1);
            CloseHandle(m_info.hProcess);
            CloseHandle(m_info.hThread);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // This program again, with arguments, on desktop when one is named; its
    // output goes where ours goes.
    bool start(const std::wstring &arguments, const wchar_t *desktop = nullptr)
    {
        std::wstring desktopName = desktop ? desktop : L"";
        wchar_t program[MAX_PATH];
        if (!GetModuleFileNameW(nullptr, program, MAX_PATH))
            return false;
        std::wstring commandLine = L"\"" + std::wstring(program) + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        startup.lpDesktop = desktop ? desktopName.data() : nullptr;
        std::fflush(stdout);
        return CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                              &m_info)
            != FALSE;
    }

    HANDLE process() const { return m_info.hProcess; }
    DWORD id() const { return m_info.dwProcessId; }
    bool ended() const { return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_OBJECT_0; }

    // The exit code once the child has ended within the timeout.
    DWORD waitExit(DWORD timeoutMs = kChildTimeoutMs) const
    {
        if (!m_info.hProcess || WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0)
            return kNoExitCode;
        DWORD code = kNoExitCode;
        GetExitCodeProcess(m_info.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION m_info{};
};

void dispatchPending()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Runs this thread's messages until done() holds; false when timeoutMs pass
// first. While child runs, its end wakes the wait as well.
template <typename Done>
bool pumpUntil(Done done, DWORD timeoutMs, const Child *child = nullptr)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    dispatchPending();
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        HANDLE handle = child && !child->ended() ? child->process() : nullptr;
        MsgWaitForMultipleObjects(handle ? 1 : 0, handle ? &handle : nullptr, FALSE, DWORD(deadline - now),
                                  QS_ALLINPUT);
        dispatchPending();
    }
    return true;
}

// ---- window frame arithmetic ------------------------------------------------

void testFrameArithmetic()
{
    // The host window at (60, 40), 1180 x 760 logical; each value truncated
    // on its own, as 100 dpi shows.
    const struct
    {
        UINT dpi;
        RECT window;
        SIZE minimum;
    } placements[] = {
        {96, {60, 40, 1240, 800}, {420, 600}},
        {100, {62, 41, 1291, 832}, {437, 625}},
        {120, {75, 50, 1550, 1000}, {525, 750}},
        {144, {90, 60, 1860, 1200}, {630, 900}},
    };
    for (const auto &row : placements) {
        const std::string context = "at " + std::to_string(row.dpi) + " dpi";
        const RECT window = scaledWindowRect(POINT{60, 40}, SIZE{1180, 760}, row.dpi);
        CHECK_IN(context + " got " + describe(window), sameRect(window, row.window));
        const SIZE minimum = minimumTrackSize(row.dpi);
        CHECK_IN(context, minimum.cx == row.minimum.cx && minimum.cy == row.minimum.cy);
    }
    // Through the message handler, which reads no window as 96 dpi.
    MINMAXINFO info{};
    LRESULT minMaxAnswer = 1;
    CHECK(handleFrameMessage(nullptr, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info), &minMaxAnswer));
    CHECK(minMaxAnswer == 0 && info.ptMinTrackSize.x == 420 && info.ptMinTrackSize.y == 600);

    // Borders differ per axis so a swapped one shows.
    const FrameMetrics uneven{4, 5, 7};
    const FrameMetrics even{6, 6, 6};
    const struct
    {
        const char *name;
        RECT proposed;
        FrameMetrics metrics;
        bool maximized;
        RECT client;
    } captions[] = {
        // The client reaches the top edge; the sides and the bottom keep the
        // resize border.
        {"normal", {0, 0, 100, 100}, uneven, false, {9, 0, 91, 89}},
        {"maximised", {0, 0, 100, 100}, uneven, true, {9, 11, 91, 89}},
        {"host window at 144 dpi", {90, 60, 1860, 1200}, even, false, {102, 60, 1848, 1188}},
        // A maximised window overhangs a 1920 x 1080 screen by its borders;
        // its client is the screen.
        {"maximised on 1920 x 1080", {-12, -12, 1932, 1092}, even, true, {0, 0, 1920, 1080}},
    };
    for (const auto &row : captions) {
        const RECT client = captionlessClientRect(row.proposed, row.metrics, row.maximized);
        CHECK_IN(std::string(row.name) + " got " + describe(client), sameRect(client, row.client));
    }

    // Only the question with wParam true is answered; the other converts a
    // rectangle and is the system's.
    RECT rectangle{0, 0, 100, 100};
    LRESULT answer = 1;
    CHECK(!handleFrameMessage(nullptr, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rectangle), &answer));
    CHECK(sameRect(rectangle, RECT{0, 0, 100, 100}));
}

// ---- a real window ----------------------------------------------------------

LRESULT CALLBACK frameTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT answer = 0;
    if (handleFrameMessage(window, message, wParam, lParam, &answer))
        return answer;
    return DefWindowProcW(window, message, wParam, lParam);
}

RECT clientOnScreen(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    POINT topLeft{client.left, client.top};
    POINT bottomRight{client.right, client.bottom};
    ClientToScreen(window, &topLeft);
    ClientToScreen(window, &bottomRight);
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

RECT windowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// A window with the host's frame at the DPI the process sees, which the
// parent sets through the registry under Wine. Answers the failures.
int windowFrameRole(UINT expectedDpi)
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &frameTestProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TAROVEL_FRAME_TEST";
    if (!CHECK(RegisterClassExW(&windowClass) != 0))
        return g_failures;

    const UINT systemDpi = GetDpiForSystem();
    const UINT dpi = expectedDpi ? expectedDpi : systemDpi;
    const std::string at = "at " + std::to_string(dpi) + " dpi";
    CHECK_IN(at + " system " + std::to_string(systemDpi), systemDpi == dpi);

    const RECT placed = scaledWindowRect(POINT{60, 40}, SIZE{1180, 760}, dpi);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"frame", WS_OVERLAPPEDWINDOW, placed.left, placed.top,
                                  placed.right - placed.left, placed.bottom - placed.top, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    if (!CHECK_IN(at, window != nullptr))
        return g_failures;
    CHECK_IN(at, windowDpi(window) == dpi);
    CHECK_IN(at + " got " + describe(windowRect(window)), sameRect(windowRect(window), placed));

    const FrameMetrics metrics = frameMetricsForDpi(dpi);
    note("%s the frame is %d + %d padding wide, %d + %d high", at.c_str(), metrics.frameX, metrics.padding,
         metrics.frameY, metrics.padding);
    prepareCaptionlessFrame(window);
    ShowWindow(window, SW_SHOWNORMAL);
    dispatchPending();
    CHECK_IN(at + " window " + describe(windowRect(window)) + " client " + describe(clientOnScreen(window)),
             sameRect(clientOnScreen(window), captionlessClientRect(windowRect(window), metrics, false)));

    // The system keeps the window at its minimum tracking size.
    SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT small = windowRect(window);
    const SIZE minimum = minimumTrackSize(dpi);
    CHECK_IN(at + " got " + describe(small),
             small.right - small.left == minimum.cx && small.bottom - small.top == minimum.cy);

    toggleMaximized(window);
    dispatchPending();
    if (CHECK_IN(at, IsZoomed(window))) {
        CHECK_IN(at + " maximised window " + describe(windowRect(window)) + " client " + describe(clientOnScreen(window)),
                 sameRect(clientOnScreen(window), captionlessClientRect(windowRect(window), metrics, true)));
    }
    toggleMaximized(window);
    dispatchPending();
    CHECK_IN(at, !IsZoomed(window));

    // What a later start asks of the first instance's window.
    minimizeWindow(window);
    dispatchPending();
    CHECK_IN(at, IsIconic(window));
    Win32SingleInstance::bringToFront(window);
    dispatchPending();
    CHECK_IN(at, !IsIconic(window) && IsWindowVisible(window));

    // The shortcut filter: codes 1 to 5, for the foreground window only.
    HWND foreground = GetForegroundWindow();
    HWND other = foreground == window ? GetDesktopWindow() : window;
    CHECK(shortcutCodeFor(foreground, kShortcutKeyMessage, 1) == 1);
    CHECK(shortcutCodeFor(foreground, kShortcutKeyMessage, 5) == 5);
    CHECK(shortcutCodeFor(foreground, kShortcutKeyMessage, 0) == 0);
    CHECK(shortcutCodeFor(foreground, kShortcutKeyMessage, 6) == 0);
    CHECK(shortcutCodeFor(foreground, kSealReplyMessage, 1) == 0);
    CHECK(other != foreground && shortcutCodeFor(other, kShortcutKeyMessage, 1) == 0);

    closeWindow(window);
    CHECK_IN(at, pumpUntil([window] { return !IsWindow(window); }, kChildTimeoutMs));
    return g_failures;
}

constexpr wchar_t kFrameDesktop[] = L"TarovelFrameTest";

void testRealWindows()
{
    if (!g_underWine) {
        // The user's own display settings: only the system's DPI is tried.
        Child child;
        CHECK(child.start(L"--window-frame 0") && child.waitExit() == 0);
        return;
    }
    // The prefix is thrown away afterwards. Wine takes its DPI from
    // LogPixels as a process starts. A desktop with a size of its own is a
    // virtual one, whose windows Wine places and maximises itself: on the
    // bare X server nothing would confirm a maximised state.
    HKEY settings = nullptr;
    HKEY desktops = nullptr;
    const wchar_t size[] = L"2400x1600";
    if (!CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                               &settings, nullptr)
               == ERROR_SUCCESS)
        || !CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &desktops, nullptr)
                  == ERROR_SUCCESS)
        || !CHECK(RegSetValueExW(desktops, kFrameDesktop, 0, REG_SZ, reinterpret_cast<const BYTE *>(size),
                                 sizeof(size))
                  == ERROR_SUCCESS))
        return;
    for (const DWORD dpi : {96u, 120u, 144u}) {
        RegSetValueExW(settings, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dpi), sizeof(dpi));
        Child child;
        const std::string at = "window at " + std::to_string(dpi) + " dpi";
        CHECK_IN(at, child.start(L"--window-frame " + std::to_wstring(dpi), kFrameDesktop));
        CHECK_IN(at, child.waitExit() == 0);
    }
    RegDeleteValueW(settings, L"LogPixels");
    RegCloseKey(settings);
    RegCloseKey(desktops);
}

// ---- hardening ---------------------------------------------------------------

void testHardening()
{
    const HardeningResult result = hardenProcess();
    CHECK(result.heapTerminationOnCorruption);
    CHECK(result.dllSearchRestricted);
    CHECK(result.imageLoadPolicy);
    // Wine 8 answers success for the heap and the image load calls without
    // doing anything (both are stubs there); only the policy reads back.
    PROCESS_MITIGATION_IMAGE_LOAD_POLICY imageLoad{};
    const bool read =
        GetProcessMitigationPolicy(GetCurrentProcess(), ProcessImageLoadPolicy, &imageLoad, sizeof(imageLoad));
    if (g_underWine)
        note("the image load policy %s, flags %lu", read ? "reads back" : "does not read back",
             static_cast<unsigned long>(imageLoad.Flags));
    else
        CHECK(read && imageLoad.NoRemoteImages && imageLoad.NoLowMandatoryLabelImages);

    // The browser's processes read the system's block, Qt and getenv the C
    // runtime's; both lose the variables, and an unrelated one stays.
    const wchar_t *const extra = L"QTWEBENGINE_CHROMIUM_FLAGS";
    std::vector<const wchar_t *> names(std::begin(kWebView2Variables), std::end(kWebView2Variables));
    names.push_back(extra);
    for (const wchar_t *name : names) {
        SetEnvironmentVariableW(name, L"--injected");
        _wputenv_s(name, L"--injected");
    }
    _wputenv_s(L"TAROVEL_KEPT", L"kept");
    clearWebView2Environment();
    clearEnvironmentVariables({extra});
    for (const wchar_t *name : names) {
        char context[96];
        std::snprintf(context, sizeof(context), "%ls", name);
        CHECK_IN(context, GetEnvironmentVariableW(name, nullptr, 0) == 0);
        CHECK_IN(context, _wgetenv(name) == nullptr);
    }
    CHECK(_wgetenv(L"TAROVEL_KEPT") && GetEnvironmentVariableW(L"TAROVEL_KEPT", nullptr, 0) > 0);

    Child child;
    CHECK(child.start(L"--environment") && child.waitExit() == 0);
}

int environmentRole()
{
    for (const wchar_t *name : kWebView2Variables)
        if (GetEnvironmentVariableW(name, nullptr, 0) != 0)
            return 1;
    return GetEnvironmentVariableW(L"TAROVEL_KEPT", nullptr, 0) > 0 ? 0 : 2;
}

// ---- single instance -----------------------------------------------------------

void testSingleInstance()
{
    Win32SingleInstance first;
    CHECK(first.acquire() && first.isFirstInstance());
    // The exact name, in the logon session's namespace.
    HANDLE named = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\TarovelPanel");
    CHECK(named != nullptr);
    if (named)
        CloseHandle(named);

    int activations = 0;
    CHECK(first.createHelperWindow([&activations] { ++activations; }));
    HWND helper = FindWindowW(kHostWindowClass, kHostWindowTitle);
    CHECK(helper != nullptr && !IsWindowVisible(helper));

    // Each later start asks once and ends with 0.
    for (int start = 1; start <= 2; ++start) {
        const std::string context = "start " + std::to_string(start + 1);
        Child second;
        CHECK_IN(context, second.start(L"--second-instance"));
        CHECK_IN(context, pumpUntil([&] { return activations == start && second.ended(); }, kChildTimeoutMs, &second));
        CHECK_IN(context, second.waitExit(0) == 0);
        CHECK_IN(context, activations == start);
    }

    // Anything else posting to the helper is not an activation.
    PostMessageW(helper, kActivateMessage + 1, 0, 0);
    dispatchPending();
    CHECK(activations == 2);
}

int secondInstanceRole()
{
    Win32SingleInstance instance;
    if (instance.acquire())
        return 2; // The first instance's mutex was not seen.
    return instance.notifyFirstInstance() ? 0 : 3;
}

// ---- job object ---------------------------------------------------------------

// Above any id Wine or Windows hands out.
constexpr DWORD kMissingProcessId = 0x3FFFFFFC;

void testProcessJob()
{
    Child adopted;
    Child bystander;
    CHECK(adopted.start(L"--sleeper") && bystander.start(L"--sleeper"));

    // The holder puts the first sleeper into its job and ends; the system
    // closes the job with it.
    Child holder;
    CHECK(holder.start(L"--job-holder " + std::to_wstring(adopted.id())));
    const DWORD holderExit = holder.waitExit();
    CHECK_IN("exit " + std::to_string(holderExit), holderExit == 0);
    CHECK(WaitForSingleObject(adopted.process(), kChildTimeoutMs) == WAIT_OBJECT_0);
    CHECK(!bystander.ended());

    CHECK(coreJob() != nullptr && coreJob() == coreJob());
    CHECK(!adoptProcess(kMissingProcessId));
}

int sleeperRole()
{
    // Ended by the job long before this; bounded so a failed run leaves nothing.
    Sleep(300000);
    return 0;
}

int jobHolderRole(DWORD processId)
{
    if (!adoptProcess(processId))
        return 1;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    BOOL inJob = FALSE;
    const bool checked = process && IsProcessInJob(process, coreJob(), &inJob);
    if (process)
        CloseHandle(process);
    if (!checked)
        return 2;
    return inJob ? 0 : 3;
}

// ---- seal ---------------------------------------------------------------

std::wstring widen(const std::string &ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

class Fixtures
{
public:
    bool read(const wchar_t *path)
    {
        FILE *file = _wfopen(path, L"rb");
        if (!file)
            return false;
        char line[8192];
        while (std::fgets(line, sizeof(line), file)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            const auto equals = text.find('=');
            if (equals != std::string::npos)
                m_values[text.substr(0, equals)] = text.substr(equals + 1);
        }
        std::fclose(file);
        return !m_values.empty();
    }

    std::string text(const std::string &name) const
    {
        const auto found = m_values.find(name);
        return found == m_values.end() ? std::string() : found->second;
    }

    Bytes bytes(const std::string &name) const
    {
        Bytes out;
        base64Decode(widen(text(name)), out);
        return out;
    }

private:
    std::map<std::string, std::string> m_values;
};

SecretBytes secret(const Bytes &bytes)
{
    SecretBytes out(bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.data());
    return out;
}

void testBase64(const Fixtures &fixtures)
{
    const struct
    {
        std::string bytes;
        std::string text;
    } vectors[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xfb\xff", "+/8="}};
    for (const auto &row : vectors) {
        Bytes decoded{1, 2, 3};
        CHECK_IN(row.text, base64Decode(widen(row.text), decoded));
        CHECK_IN(row.text, std::string(decoded.begin(), decoded.end()) == row.bytes);
        CHECK_IN(row.text, base64Encode(reinterpret_cast<const std::uint8_t *>(row.bytes.data()), row.bytes.size())
                               == row.text);
    }
    for (const wchar_t *refused : {L"@@@@", L"Zm9v!"}) {
        Bytes decoded;
        char context[32];
        std::snprintf(context, sizeof(context), "%ls", refused);
        CHECK_IN(context, !base64Decode(refused, decoded));
    }

    // Linux's key, longer than a line of base64: back in one line, as it came.
    const std::string publicKey = fixtures.text("public_key");
    Bytes der;
    CHECK(base64Decode(widen(publicKey), der) && der.size() == 294);
    CHECK(publicKey.size() == 392 && base64Encode(der) == publicKey);
}

void testAesGcm(const Fixtures &fixtures)
{
    // The link's additional data ends in a Persian proxy id: its UTF-8 goes
    // through as bytes.
    enum class Change { None, FlipCipherByte, FlipTagByte, ShortKey, ShortData };
    const struct
    {
        const char *name;
        const char *fixture;
        Change change;
        const char *aad; // The sealed one when null.
        bool opens;
    } cases[] = {
        {"right additional data", "link", Change::None, nullptr, true},
        {"empty text", "empty", Change::None, nullptr, true},
        {"another proxy's additional data", "link", Change::None, "tarovel-proxy-v1|p-1", false},
        {"no additional data", "link", Change::None, "", false},
        {"additional data with a byte more", "link", Change::None, "tarovel-proxy-v1|\xd8\xb3\xd8\xb1\xd9\x88\xd8\xb1-\xdb\xb7 ",
         false},
        {"a flipped ciphertext byte", "link", Change::FlipCipherByte, nullptr, false},
        {"a flipped tag byte", "link", Change::FlipTagByte, nullptr, false},
        {"a 16-byte nonce", "long_nonce", Change::None, nullptr, false},
        {"a 31-byte key", "link", Change::ShortKey, nullptr, false},
        {"data shorter than the tag", "link", Change::ShortData, nullptr, false},
    };
    for (const auto &row : cases) {
        const std::string prefix = std::string(row.fixture) + ".";
        Bytes key = fixtures.bytes(prefix + "key");
        const Bytes nonce = fixtures.bytes(prefix + "iv");
        Bytes data = fixtures.bytes(prefix + "data");
        const std::string aad = row.aad ? row.aad : fixtures.text(prefix + "aad");
        const Bytes plain = fixtures.bytes(prefix + "plain");
        if (!CHECK_IN(row.name, key.size() == 32 && data.size() >= kTagSize))
            continue;
        switch (row.change) {
        case Change::None:
            break;
        case Change::FlipCipherByte:
            data[0] ^= 0x01;
            break;
        case Change::FlipTagByte:
            data.back() ^= 0x80;
            break;
        case Change::ShortKey:
            key.pop_back();
            break;
        case Change::ShortData:
            data.resize(kTagSize - 1);
            break;
        }
        std::string opened = "left from before";
        const bool ok = aesGcmOpen(secret(key), nonce, data, aad, opened);
        CHECK_IN(row.name, ok == row.opens);
        if (row.opens)
            CHECK_IN(row.name, opened == std::string(plain.begin(), plain.end()));
        else
            CHECK_IN(row.name, opened.empty());
    }
}

// The device key's text: base64 of an RSA-2048 SubjectPublicKeyInfo.
void checkPublicKeyFormat(const std::string &text, const std::string &context)
{
    CHECK_IN(context, text.size() == 392);
    CHECK_IN(context, text.rfind("MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA", 0) == 0);
    CHECK_IN(context, text.size() > 6 && text.compare(text.size() - 6, 6, "IDAQAB") == 0);
}

// Wine's CryptExportPublicKeyInfo takes no CNG key, so the info of a key
// made by CryptoAPI's software provider goes through the same encoding.
void testPublicKeyFormat(const Fixtures &fixtures, const wchar_t *exportedKeyPath)
{
    HCRYPTPROV provider = 0;
    HCRYPTKEY key = 0;
    if (!CHECK(CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)))
        return;
    CHECK(CryptGenKey(provider, AT_KEYEXCHANGE, DWORD(kDeviceKeyBits) << 16, &key));
    DWORD infoSize = 0;
    CHECK(CryptExportPublicKeyInfo(provider, AT_KEYEXCHANGE, X509_ASN_ENCODING, nullptr, &infoSize));
    std::vector<std::uint64_t> infoBuffer(infoSize / sizeof(std::uint64_t) + 1);
    auto *info = reinterpret_cast<CERT_PUBLIC_KEY_INFO *>(infoBuffer.data());
    std::string text;
    if (CHECK(CryptExportPublicKeyInfo(provider, AT_KEYEXCHANGE, X509_ASN_ENCODING, info, &infoSize)))
        text = encodePublicKeyInfo(*info);
    checkPublicKeyFormat(text, "CryptoAPI key");
    if (exportedKeyPath && !text.empty()) {
        FILE *file = _wfopen(exportedKeyPath, L"wb");
        if (CHECK(file != nullptr)) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
    if (key)
        CryptDestroyKey(key);
    CryptReleaseContext(provider, 0);

    // Linux's key, decoded by the system and encoded again, is the same text.
    const Bytes der = fixtures.bytes("public_key");
    CERT_PUBLIC_KEY_INFO *decoded = nullptr;
    DWORD decodedSize = 0;
    if (CHECK(CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der.data(), DWORD(der.size()),
                                  CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &decodedSize))) {
        CHECK(encodePublicKeyInfo(*decoded) == fixtures.text("public_key"));
        LocalFree(decoded);
    }
}

// Wine's software key storage makes RSA keys, but cannot export their info
// for CryptoAPI, keep them (persisted keys, NCryptOpenKey and NCryptDeleteKey
// are stubs) or use them (NCryptEncrypt and NCryptDecrypt answer
// NTE_NOT_SUPPORTED). So the self-test, the unwrapping of the content key and
// thus openSealed cannot succeed there.
void testDeviceKey(const Fixtures &fixtures)
{
    NCRYPT_PROV_HANDLE provider = 0;
    if (!CHECK(NCryptOpenStorageProvider(&provider, L"Microsoft Software Key Storage Provider", 0) == ERROR_SUCCESS))
        return;
    NCRYPT_KEY_HANDLE key = 0;
    // Not persisted: the test leaves nothing in the user's key storage.
    CHECK(NCryptCreatePersistedKey(provider, &key, NCRYPT_RSA_ALGORITHM, nullptr, 0, 0) == ERROR_SUCCESS);
    DWORD bits = kDeviceKeyBits;
    CHECK(NCryptSetProperty(key, NCRYPT_LENGTH_PROPERTY, reinterpret_cast<PBYTE>(&bits), sizeof(bits), 0)
          == ERROR_SUCCESS);
    CHECK(NCryptFinalizeKey(key, 0) == ERROR_SUCCESS);

    SetLastError(ERROR_SUCCESS);
    const std::string publicKey = exportPublicKeyInfo(key);
    if (g_underWine && publicKey.empty())
        note("CryptExportPublicKeyInfo of a CNG key fails (error %lu)", GetLastError());
    else
        checkPublicKeyFormat(publicKey, "CNG key");

    UCHAR block[32] = {1, 2, 3};
    UCHAR sealed[512];
    DWORD sealedSize = 0;
    BCRYPT_OAEP_PADDING_INFO padding{BCRYPT_SHA1_ALGORITHM, nullptr, 0};
    const SECURITY_STATUS encrypted =
        NCryptEncrypt(key, block, sizeof(block), &padding, sealed, sizeof(sealed), &sealedSize, NCRYPT_PAD_OAEP_FLAG);
    const bool usable = encrypted == ERROR_SUCCESS;
    if (g_underWine && !usable)
        note("NCryptEncrypt answers 0x%08lx%s", static_cast<unsigned long>(encrypted),
             encrypted == NTE_NOT_SUPPORTED ? " (NTE_NOT_SUPPORTED)" : "");
    else
        CHECK(usable && sealedSize == 256);
    CHECK(selfTestDeviceKey(key) == usable);
    NCryptFreeObject(key);
    NCryptFreeObject(provider);

    if (g_underWine && !usable) {
        // The prefix's key storage is this run's own. A new device key fails
        // its self-test, so none is kept, none is found and nothing opens.
        CHECK(exportDevicePublicKey().empty());
        const NCRYPT_KEY_HANDLE device = openDeviceKey(false);
        CHECK(device == 0);
        if (device)
            NCryptFreeObject(device);
        CHECK(!openSealed(widen(fixtures.text("link.key")), widen(fixtures.text("link.iv")),
                          widen(fixtures.text("link.data")), fixtures.text("link.aad")));
    }
    // Text that does not decode fails before any key is looked for.
    CHECK(!openSealed(L"@@@@", widen(fixtures.text("link.iv")), widen(fixtures.text("link.data")),
                      fixtures.text("link.aad")));
}

int runAll(const wchar_t *fixturesPath, const wchar_t *exportedKeyPath)
{
    const ULONGLONG started = GetTickCount64();
    Fixtures fixtures;
    if (!fixtures.read(fixturesPath)) {
        std::printf("FAIL: no fixtures in %ls\n", fixturesPath);
        return 1;
    }
    const struct
    {
        const char *name;
        void (*run)(const Fixtures &, const wchar_t *);
    } groups[] = {
        {"frame arithmetic", [](const Fixtures &, const wchar_t *) { testFrameArithmetic(); }},
        {"hardening", [](const Fixtures &, const wchar_t *) { testHardening(); }},
        {"single instance", [](const Fixtures &, const wchar_t *) { testSingleInstance(); }},
        {"job object", [](const Fixtures &, const wchar_t *) { testProcessJob(); }},
        {"base64", [](const Fixtures &f, const wchar_t *) { testBase64(f); }},
        {"AES-GCM", [](const Fixtures &f, const wchar_t *) { testAesGcm(f); }},
        {"public key format", [](const Fixtures &f, const wchar_t *path) { testPublicKeyFormat(f, path); }},
        {"device key", [](const Fixtures &f, const wchar_t *) { testDeviceKey(f); }},
        {"real windows", [](const Fixtures &, const wchar_t *) { testRealWindows(); }},
    };
    for (const auto &group : groups) {
        const int failuresBefore = g_failures;
        const int checksBefore = g_checks;
        const ULONGLONG groupStarted = GetTickCount64();
        group.run(fixtures, exportedKeyPath);
        std::printf("%s %s: %d checks, %llu ms\n", g_failures == failuresBefore ? "ok  " : "FAIL", group.name,
                    g_checks - checksBefore, GetTickCount64() - groupStarted);
        std::fflush(stdout);
    }
    std::printf("win32_layer_test: %d checks, %d failed, %llu ms%s\n", g_checks, g_failures,
                GetTickCount64() - started, g_underWine ? " under Wine" : "");
    return g_failures ? 1 : 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    g_underWine = detectWine();
    const std::wstring role = argc > 1 ? argv[1] : L"";
    if (role == L"--second-instance")
        return secondInstanceRole();
    if (role == L"--environment")
        return environmentRole();
    if (role == L"--sleeper")
        return sleeperRole();
    if (role == L"--job-holder" && argc > 2)
        return jobHolderRole(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    if (role == L"--window-frame" && argc > 2)
        return windowFrameRole(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10))) ? 1 : 0;
    if (argc < 2 || role.rfind(L"--", 0) == 0) {
        std::printf("usage: win32_layer_test FIXTURES [EXPORTED_KEY]\n");
        return 2;
    }
    return runAll(argv[1], argc > 2 ? argv[2] : nullptr);
}
