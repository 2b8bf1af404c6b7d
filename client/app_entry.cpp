// The client's entry point and its one composition root: it wires the
// subsystems together and builds the root of the interface into the host's window.

#include "engine/channels.h"
#include "engine/client_entry.h"
#include "engine/method_channel.h"

#include "client/core/api_client.h"
#include "client/core/auth_controller.h"
#include "client/core/device_public_key.h"
#include "client/core/login_screen.h"
#include "client/core/profile_completion_screen.h"
#include "client/core/web_view_cookie_files.h"
#include "client/shell/panel_app.h"
#include "client/shell/signed_in_placeholder.h"
#include "client/shell/title_bar.h"
#include "client/shell/window_chrome.h"
#include "client/ui/app_fonts.h"
#include "client/ui/theme_controller.h"
#include "client/workspace/workspace_controller.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

using namespace tarovel;

void setUpApplication()
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    registerAppFonts();
    // Persian is the display locale only; JSON, queries and headers never go through QLocale.
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    auto *translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral(":/translations/qtbase_fa.qm")))
        QApplication::installTranslator(translator);
}

QCoro::Task<> startClient(engine::BinaryMessenger *messenger, QPointer<QWidget> parent)
{
    // The cookies the last run left behind go before any web view exists.
    co_await deleteWebViewCookieFiles();
    if (!parent)
        co_return;

    // Lives as long as the process, like the messenger it speaks through.
    static engine::MethodChannel seal(*messenger, engine::channels::kSeal);
    setSealChannel(&seal);
    // Warms the host's device key so it exists before the first sign-in asks for it.
    readDevicePublicKey();

    WindowChrome &chrome = WindowChrome::instance();
    chrome.listenToHost(*messenger);

    AuthController &auth = AuthController::instance();
    ThemeController &theme = ThemeController::instance();

    HomeGate::Builders builders;
    builders.login = [&auth](QWidget *p) { return new LoginScreen(auth, VpnDetector(), p); };
    builders.profileCompletion = [&auth](QWidget *p) {
        return new ProfileCompletionScreen(auth, ApiClient::instance(), p);
    };
    builders.home = [&auth](QWidget *p) { return new SignedInPlaceholder(auth, p); };

    auto *titleBar = new TitleBar(chrome, WorkspaceController::instance(), theme);
    auto *app = new PanelApp(auth, theme, titleBar, std::move(builders), parent);
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(app);
}

} // namespace

void tarovelClientMain(engine::BinaryMessenger *messenger, QWidget *parent)
{
    setUpApplication();
    startClient(messenger, parent);
}
