#pragma once

#include <QByteArray>

namespace tarovel {

// The engine's own switches, which it reads once, when the first web view's
// profile is made. This engine has no live dark setting: pages are darkened
// when the app's palette is dark at that moment, and a change of theme
// reaches the web pages at the next start.
QByteArray webEngineFlags(bool dark);

// Sets the switches for the engine of this process; false once the engine
// has started (the switches would no longer count), so callers may call it
// before every profile.
bool prepareWebEngineStart(bool dark);

} // namespace tarovel
