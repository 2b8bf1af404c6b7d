#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tarovel {

class AuthController;
enum class AuthStatus;
struct UserProfile;

// The top screen by session state: splash while the start-up check runs or
// the profile is on its way, sign-in, offline with its retry, profile
// completion, or the home shell. It keeps no state of its own; a screen stays
// (with its typed text and focus) for as long as the state asks for it.
class HomeGate : public QWidget
{
    Q_OBJECT
public:
    enum class Screen { splash, profileCompletion, home, login, offline };

    // Builders of the screens that need more than the session; tests pass their own.
    struct Builders
    {
        std::function<QWidget *(QWidget *parent)> login;
        std::function<QWidget *(QWidget *parent)> profileCompletion;
        std::function<QWidget *(QWidget *parent)> home;
    };

    HomeGate(AuthController &auth, Builders builders, QWidget *parent = nullptr);

    static Screen screenFor(AuthStatus status, const UserProfile *profile);

    Screen currentScreen() const { return m_screen; }
    QWidget *currentWidget() const { return m_current; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void update();
    QWidget *build(Screen screen);

    AuthController &m_auth;
    Builders m_builders;
    Screen m_screen = Screen::splash;
    bool m_built = false;
    QPointer<QWidget> m_current;
};

} // namespace tarovel
