#pragma once

#include <QStringList>

namespace tarovel {

inline constexpr auto kAppFontFamily = "Vazirmatn";

// Which Vazirmatn faces to load.
enum class AppFontFaces {
    // The weights the first screen draws (the title bar, the splash and the
    // offline screen): Regular, ExtraBold and Black. The rest can follow once
    // it is on screen, provided they are in before any other screen is built.
    firstScreen,
    all,
};

// Loads the embedded Vazirmatn faces into the application's font database and
// returns the families registered so far: "Vazirmatn" with every weight
// asked for, empty when the fonts were not fetched before the build. A face
// is loaded once; calling again, or with all after firstScreen, only adds
// what is missing.
QStringList registerAppFonts(AppFontFaces faces = AppFontFaces::all);

} // namespace tarovel
