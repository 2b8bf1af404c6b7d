#pragma once

#include <QStringList>

namespace tarovel {

inline constexpr auto kAppFontFamily = "Vazirmatn";

// Loads the embedded Vazirmatn faces into the application's font database and
// returns the families they registered under: "Vazirmatn" with every weight,
// empty when the fonts were not fetched before the build. Safe to call again.
QStringList registerAppFonts();

} // namespace tarovel
