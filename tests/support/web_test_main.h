#pragma once

#include <QApplication>
#include <QTest>

// A test program with real web views.
#if defined(__SANITIZE_ADDRESS__)
// The web engine's own Chromium frees some objects through a base of another
// size (seen in WebContentsAdapter's teardown): that check is off for these
// programs only. Full stacks on malloc let a leak that Chromium's fontconfig
// calls leave behind reach the web engine's frame that scripts/lsan.supp names.
#define TAROVEL_WEB_TEST_SANITIZER_OPTIONS                                                                    \
    extern "C" __attribute__((used, visibility("default"))) const char *__asan_default_options()              \
    {                                                                                                         \
        return "new_delete_type_mismatch=0:fast_unwind_on_malloc=0";                                          \
    }
#else
#define TAROVEL_WEB_TEST_SANITIZER_OPTIONS
#endif

namespace testsupport {

// Real pages are drawn on the X server scripts/test starts, as on a desktop;
// without one (a test run by hand) they are drawn offscreen.
inline void useWebTestDisplay()
{
    const QByteArray display = qgetenv("TAROVEL_WEB_TEST_DISPLAY");
    if (display.isEmpty())
        return;
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace testsupport

// The web engine shares GL contexts with the widgets, which must be said
// before the application exists; before() runs then too, for what the engine
// reads once at its start.
#define TAROVEL_WEB_TEST_MAIN_WITH(TestClass, before)                                                        \
    TAROVEL_WEB_TEST_SANITIZER_OPTIONS                                                                        \
    int main(int argc, char **argv)                                                                           \
    {                                                                                                         \
        testsupport::useWebTestDisplay();                                                                     \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                           \
        QApplication app(argc, argv);                                                                         \
        if (!(before)())                                                                                      \
            return 1;                                                                                         \
        TestClass test;                                                                                       \
        return QTest::qExec(&test, argc, argv);                                                               \
    }

#define TAROVEL_WEB_TEST_MAIN(TestClass) TAROVEL_WEB_TEST_MAIN_WITH(TestClass, [] { return true; })
