#include "home_gate.h"

#include "offline_screen.h"
#include "splash_screen.h"

#include "client/core/auth_controller.h"

#include <QResizeEvent>

namespace tarovel {

namespace {
const QString kPreparingText = QStringLiteral("در حال آماده\u200cسازی…");
}

HomeGate::HomeGate(AuthController &auth, Builders builders, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_builders(std::move(builders))
{
    connect(&m_auth, &AuthController::changed, this, &HomeGate::update);
    update();
}

HomeGate::Screen HomeGate::screenFor(AuthStatus status, const UserProfile *profile)
{
    switch (status) {
    case AuthStatus::unknown:
        return Screen::splash;
    case AuthStatus::authenticated:
        if (!profile)
            return Screen::splash;
        return profile->profileComplete ? Screen::home : Screen::profileCompletion;
    case AuthStatus::unauthenticated:
        return Screen::login;
    case AuthStatus::offline:
        return Screen::offline;
    }
    return Screen::splash;
}

QWidget *HomeGate::build(Screen screen)
{
    switch (screen) {
    case Screen::splash:
        return new SplashScreen(std::nullopt, this);
    case Screen::offline:
        return new OfflineScreen([auth = &m_auth] { return auth->recheck(); }, m_auth.checking(), this);
    case Screen::login:
        return m_builders.login ? m_builders.login(this) : new QWidget(this);
    case Screen::profileCompletion:
        return m_builders.profileCompletion ? m_builders.profileCompletion(this) : new QWidget(this);
    case Screen::home:
        return m_builders.home ? m_builders.home(this) : new QWidget(this);
    }
    return new QWidget(this);
}

void HomeGate::update()
{
    const auto &profile = m_auth.profile();
    const Screen screen = screenFor(m_auth.status(), profile ? &*profile : nullptr);
    if (!m_built || screen != m_screen || !m_current) {
        // Later, not now: the old screen may be the one whose handler is running.
        if (m_current) {
            m_current->hide();
            m_current->deleteLater();
        }
        m_screen = screen;
        m_built = true;
        m_current = build(screen);
        m_current->setGeometry(rect());
        m_current->show();
        // A field the screen focused as it showed keeps the focus; only a focus
        // left behind on the old screen moves to the new one. The window's own
        // focus widget, not the application's: while the window is not active
        // yet it is the one activation will hand the focus to.
        const QWidget *held = window()->focusWidget();
        if (isVisible() && !(held && m_current->isAncestorOf(held)))
            m_current->setFocus();
    }
    if (auto *splash = qobject_cast<SplashScreen *>(m_current.data())) {
        const bool preparing = m_auth.status() == AuthStatus::authenticated;
        splash->setStatus(preparing ? std::optional(kPreparingText) : std::nullopt);
        // Once the profile retries have slowed to their longest wait, the user may leave instead.
        SplashScreen::SignOutFn signOut;
        if (preparing && m_auth.profileRetriesAtLongest())
            signOut = [auth = &m_auth] { return auth->signOut(); };
        splash->setSignOut(std::move(signOut));
    } else if (auto *offline = qobject_cast<OfflineScreen *>(m_current.data())) {
        offline->setChecking(m_auth.checking());
        offline->setReason(m_auth.offlineReason());
    }
}

void HomeGate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_current)
        m_current->setGeometry(rect());
}

} // namespace tarovel
