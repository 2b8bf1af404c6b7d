#include "web_engine_flags.h"

#include <QtGlobal>

namespace tarovel {

namespace {

bool s_started = false;

} // namespace

QByteArray webEngineFlags(bool dark)
{
    // The host clears the variable at start, so nothing from outside joins these.
    return dark ? QByteArrayLiteral("--blink-settings=forceDarkModeEnabled=true") : QByteArray();
}

bool prepareWebEngineStart(bool dark)
{
    if (s_started)
        return false;
    s_started = true;
    const QByteArray flags = webEngineFlags(dark);
    if (flags.isEmpty())
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    else
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    return true;
}

} // namespace tarovel
