#pragma once

#include <QCoroTask>
#include <QEasingCurve>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QVariantAnimation;

namespace tarovel {

class KitLabel;
class PanelButton;

// The full-window screen of the start-up check, and, with a status line, of
// the wait for the profile after signing in. The logo pulses for as long as
// the screen exists.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPulseMs = 1100;
    static inline const QString signOutText = QStringLiteral("خروج از حساب");

    using SignOutFn = std::function<QCoro::Task<>()>;

    explicit SplashScreen(std::optional<QString> status = std::nullopt, QWidget *parent = nullptr);
    ~SplashScreen() override;

    // Updates the line under the ring in place, so the pulse carries on.
    void setStatus(std::optional<QString> status);
    const std::optional<QString> &status() const { return m_status; }

    // A way out under the status line while the profile does not come; an
    // empty one takes the button away.
    void setSignOut(SignOutFn signOut);
    PanelButton *signOutButton() const { return m_signOutButton; }

    // The pulse controller's raw value in [0, 1] and the eased one the look uses.
    qreal pulseValue() const;
    qreal pulse() const;
    bool isPulsing() const;

    // Where the parts stand, for tests.
    QRect logoRect() const;
    QRect titleRect() const;
    QRect ringRect() const;
    KitLabel *statusLabel() const { return m_statusLabel; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> signOut();

    std::optional<QString> m_status;
    QVariantAnimation *m_pulse = nullptr;
    QEasingCurve m_curve;
    QWidget *m_logoSlot = nullptr;
    QWidget *m_title = nullptr;
    QWidget *m_ring = nullptr;
    KitLabel *m_statusLabel = nullptr;
    QVBoxLayout *m_statusRow = nullptr;
    SignOutFn m_signOut;
    PanelButton *m_signOutButton = nullptr;
    QVBoxLayout *m_signOutRow = nullptr;
};

} // namespace tarovel
