#pragma once

#include "host/platform/windows/win32_api.h"

namespace host::win32 {

// Held by the first instance of this logon session until it ends.
inline constexpr wchar_t kInstanceMutexName[] = L"Local\\TarovelPanel";

// The hidden helper window the first instance keeps, so that a later start
// can find it by class and title.
inline constexpr wchar_t kHostWindowClass[] = L"PANEL_HOST_WINDOW";
// "پنل اشتراکی تارول", escaped so no compiler's source charset can change it.
inline constexpr wchar_t kHostWindowTitle[] =
    L"\u067E\u0646\u0644 \u0627\u0634\u062A\u0631\u0627\u06A9\u06CC \u062A\u0627\u0631\u0648\u0644";

// The icon group of the program's resources.
inline constexpr WORD kProgramIconId = 101;

// Private messages. The reply and shortcut numbers are the host's own; the
// activation message goes to the helper window only.
inline constexpr UINT kActivateMessage = WM_APP + 0x50;
inline constexpr UINT kSealReplyMessage = WM_APP + 0x51;
inline constexpr UINT kShortcutKeyMessage = WM_APP + 0x52;

} // namespace host::win32
