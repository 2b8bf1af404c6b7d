// The client's entry point and its one composition root: it wires the
// subsystems together and builds the root of the interface into the host's window.

#include "engine/channels.h"
#include "engine/client_entry.h"
#include "engine/method_channel.h"

#include "client/core/auth_controller.h"
#include "client/core/device_public_key.h"
#include "client/ui/app_fonts.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using tarovel::AuthController;
using tarovel::AuthStatus;

QString statusText(const AuthController &auth)
{
    switch (auth.status()) {
    case AuthStatus::unknown:
        return QStringLiteral("در حال آماده\u200cسازی…");
    case AuthStatus::authenticated:
        return QStringLiteral("وارد شده");
    case AuthStatus::unauthenticated:
        return auth.message().value_or(QStringLiteral("وارد نشده"));
    case AuthStatus::offline:
        return QStringLiteral("ارتباط با سرور برقرار نشد. اتصال خود را بررسی کنید.");
    }
    return {};
}

// A plain view of the session state until the real screens take its place.
QWidget *buildStatusPlaceholder(QWidget *parent, AuthController &auth)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    auto update = [label, &auth] { label->setText(statusText(auth)); };
    QObject::connect(&auth, &AuthController::changed, label, update);
    update();
    return label;
}

} // namespace

void tarovelClientMain(engine::BinaryMessenger *messenger, QWidget *parent)
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    if (tarovel::registerAppFonts().contains(QString::fromLatin1(tarovel::kAppFontFamily)))
        QApplication::setFont(QFont(QString::fromLatin1(tarovel::kAppFontFamily)));

    // Lives as long as the process, like the messenger it speaks through.
    static engine::MethodChannel seal(*messenger, engine::channels::kSeal);
    tarovel::setSealChannel(&seal);
    // Warms the host's device key so it exists before the first sign-in asks for it.
    tarovel::readDevicePublicKey();

    AuthController &auth = AuthController::instance();

    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildStatusPlaceholder(parent, auth));
}
