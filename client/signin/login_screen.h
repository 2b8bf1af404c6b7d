#pragma once

#include "client/core/login_result.h"
#include "client/core/session_probes.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

class QAction;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace tarovel {

class AuthController;
class DeviceLimitDialog;
class KitLabel;
class NoticeBox;
class PanelButton;
class SignInStepCard;

// The whole window while nobody is signed in: mobile number, then an SMS code
// or a password, the device-limit dialog when every slot is taken, and a VPN
// notice in place of the form while another VPN runs.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kVpnPollInterval{3000};
    static constexpr std::chrono::milliseconds kResendTickInterval{1000};

    LoginScreen(AuthController &auth, VpnCheck vpn, QWidget *parent = nullptr);
    ~LoginScreen() override;

    // Tests shorten both; the VPN one takes effect at the next start of its timer.
    void setVpnPollInterval(std::chrono::milliseconds interval);
    void setResendTickInterval(std::chrono::milliseconds interval);

    bool passwordMode() const { return m_passwordMode; }
    bool showPassword() const { return m_showPassword; }
    bool codeSent() const { return m_codeSent; }
    bool busy() const { return m_busy; }
    int resendSeconds() const { return m_resendSeconds; }
    bool vpnOn() const { return m_vpnOn; }
    // The open device-limit dialog, or null.
    DeviceLimitDialog *deviceLimitDialog() const;

    static bool isValidPhone(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> refreshVpnFlag();
    QCoro::Task<> sendCode();
    QCoro::Task<> submitCode();
    QCoro::Task<> submitPassword();
    // The code or the password sign-in of AuthController, with the phone and the secret.
    using SignInCall = QCoro::Task<LoginResult> (AuthController::*)(QString, QString);
    // One sign-in request with the screen busy; true when it failed (the
    // error is shown and the screen is no longer busy).
    QCoro::Task<bool> signIn(SignInCall call, QString secret);
    // Shows why the phone cannot be used now (VPN on, malformed number).
    bool refusePhone();
    bool takeDeviceSlot(const LoginResult &result);
    void startResendCountdown(int seconds);
    void resendTick();
    void showDeviceLimitDialog(const DeviceSlotRequired &slot);
    void showError(const QString &text);

    void buildUi();
    QWidget *buildPhoneStep(QWidget *parent);
    QWidget *buildCodeStep(QWidget *parent);
    QWidget *buildVpnNotice(QWidget *parent);
    void setBusy(bool busy);
    // What the steps' buttons and Return in their fields start.
    void submitPhoneStep();
    void submitCodeStep();
    void togglePasswordMode();
    void changePhone();
    void onCodeChanged();
    // Texts, visibility and enabled state from the current state; never
    // recreates a widget, so typed text, focus and caret stay.
    void updateUi();
    void applyLook();
    QString trimmedPhone() const;

    AuthController &m_auth;
    VpnCheck m_vpn;

    bool m_passwordMode = false;
    bool m_showPassword = false;
    bool m_codeSent = false;
    bool m_busy = false;
    int m_resendSeconds = 0;
    bool m_vpnOn = false;
    bool m_shownOnce = false;
    // The first field of the step shown, which typing goes into; none over the VPN notice.
    QLineEdit *m_stepField = nullptr;
    QTimer m_resendTimer;
    QTimer m_vpnTimer;
    QPointer<DeviceLimitDialog> m_dialog;

    QScrollArea *m_scroll = nullptr;
    SignInStepCard *m_card = nullptr;
    NoticeBox *m_notice = nullptr;
    QWidget *m_noticeGap = nullptr;
    QWidget *m_vpnBox = nullptr;
    QWidget *m_phoneStep = nullptr;
    QWidget *m_codeStep = nullptr;
    QLineEdit *m_phoneField = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QLineEdit *m_codeField = nullptr;
    QWidget *m_passwordBlock = nullptr;
    QAction *m_passwordToggle = nullptr;
    PanelButton *m_phoneSubmit = nullptr;
    QPushButton *m_modeToggle = nullptr;
    KitLabel *m_sentToPrefix = nullptr;
    KitLabel *m_sentTo = nullptr;
    QPushButton *m_changePhone = nullptr;
    PanelButton *m_codeSubmit = nullptr;
    QPushButton *m_resend = nullptr;
    PanelButton *m_vpnRecheck = nullptr;
};

} // namespace tarovel
