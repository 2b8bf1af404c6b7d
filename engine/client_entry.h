#pragma once

// The one function the client library exports. The host loads data/libapp.so
// (app.dll on Windows), resolves this symbol and calls it once, on the GUI
// thread, after the window exists.

class QWidget;

namespace engine {
class BinaryMessenger;
}

#if defined(_WIN32)
#define TAROVEL_CLIENT_EXPORT __declspec(dllexport)
#else
#define TAROVEL_CLIENT_EXPORT __attribute__((visibility("default")))
#endif

inline constexpr const char *kClientEntrySymbol = "tarovelClientMain";

extern "C" {
// messenger: the client's end of the channels; it outlives the client.
// parent: the widget the client builds its root into.
TAROVEL_CLIENT_EXPORT void tarovelClientMain(engine::BinaryMessenger *messenger, QWidget *parent);
using TarovelClientMainFn = void (*)(engine::BinaryMessenger *, QWidget *);
}
