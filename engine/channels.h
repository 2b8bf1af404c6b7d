#pragma once

#include <QLatin1String>

// The channels between host and client and their method names, declared once
// so both sides agree by construction.
namespace engine::channels {

inline constexpr QLatin1String kWindow{"tarovel/window"};

namespace window {
// client -> host
inline constexpr QLatin1String kDrag{"drag"};
inline constexpr QLatin1String kResizeTop{"resizeTop"};
inline constexpr QLatin1String kMinimize{"minimize"};
inline constexpr QLatin1String kToggle{"toggle"};
inline constexpr QLatin1String kClose{"close"};
inline constexpr QLatin1String kFocus{"focus"};
// host -> client
inline constexpr QLatin1String kMaximized{"maximized"};
inline constexpr QLatin1String kShortcut{"shortcut"};
} // namespace window

inline constexpr QLatin1String kSeal{"tarovel/seal"};

namespace seal {
inline constexpr QLatin1String kPublicKey{"publicKey"};
inline constexpr QLatin1String kOpen{"open"};
inline constexpr QLatin1String kAdopt{"adopt"};
} // namespace seal

} // namespace engine::channels
