/*
 * Centres a logo, the user's name and a sign-out button, and renews the name whenever the auth
 * controller reports a change. The controller is held by reference in the callbacks, so it must
 * outlive the widget.
 */
#include "signed_in_placeholder.h"

#include "client/core/auth_controller.h"
#include "client/ui/app_logo.h"
#include "client/ui/panel_button.h"
#include "client/ui/window_layers.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarovel {

SignedInPlaceholder::SignedInPlaceholder(AuthController &auth, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, WindowLayers::kTitleBarHeight + 24, 24, 24);
    layout->addStretch();
    auto *logo = new AppLogo(72, this);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    auto *name = new QLabel(this);
    // By default QLabel guesses the format, and a name containing tags would be rendered as rich
    // text.
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    QFont font = name->font();
    font.setPixelSize(18);
    font.setWeight(QFont::Black);
    name->setFont(font);
    layout->addWidget(name);

    auto *signOut = new PanelButton(QStringLiteral("خروج"), PanelButtonVariant::quiet, PanelButtonSize::md, this);
    layout->addSpacing(16);
    layout->addWidget(signOut, 0, Qt::AlignHCenter);
    layout->addStretch();

    // A missing profile and an empty display name both end in the same general wording.
    auto update = [name, &auth] {
        const QString display = auth.profile() ? auth.profile()->displayName() : QString();
        name->setText(display.isEmpty() ? QStringLiteral("کاربر تارول") : display);
    };
    connect(&auth, &AuthController::changed, this, update);
    // The signal covers later changes only, so the first text is set by hand.
    update();
    signOut->setAction([&auth] { auth.signOut(); });
}

} // namespace tarovel
