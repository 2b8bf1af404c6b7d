#include "engine/client_loader.h"
#include "engine/local_messenger.h"
#include "engine/painted_screen_log.h"
#include "host/host_window.h"
#include "host/seal_channel_host.h"
#include "host/platform/hardening.h"
#include "host/platform/single_instance.h"
#include "host/window_channel_host.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before anything reads the environment: the web engine takes its
    // injection points from it when it starts.
    host::hardenProcess();

    // Web views share GL contexts, and Qt only honours this before QApplication exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // Qt sees the program name alone, so no command-line option can configure Qt
    // or the web engine behind it.
    static char fallbackName[] = "TarovelPanel";
    char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;
    QApplication app(qtArgc, qtArgv);

    // A later start only brings the running window forward; it never shows
    // a window of its own.
    host::SingleInstance instance;
    if (!instance.acquire()) {
        instance.notifyFirstInstance();
        return 0;
    }

    // Declared before the window: the client's objects live in the window and
    // may still talk to their end while it is torn down.
    engine::LocalMessenger messenger;
    host::HostWindow window;
    // The start-up benchmark's end points, when its log is on; first, so its
    // filter comes after every other one on the window.
    engine::logPaintedScreens(window, {{"splash", "tarovel::SplashScreen"}, {"sign-in", "tarovel::LoginScreen"}});
    QObject::connect(&instance, &host::SingleInstance::activationRequested, &window,
                     [&window] { host::SingleInstance::bringToFront(window); });

    // The channel handlers are declared after the window, so they are gone
    // before the client's root is destroyed with the window.
    host::WindowChannelHost windowChannel(messenger.hostEnd(), window);
    // Answers before the client's first call: the client asks for the key at start.
    host::SealChannelHost sealChannel(messenger.hostEnd());

    engine::ClientLoader loader;
    if (!loader.load(messenger.clientEnd(), &window))
        return 1;

    window.show();
    return app.exec();
}
