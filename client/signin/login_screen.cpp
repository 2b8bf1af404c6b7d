/*
 * Signs a user in by phone number, with a texted code or a password, on one card whose parts are
 * shown and hidden as the state changes. Buttons and fields start coroutines, which change flags
 * such as m_busy, m_codeSent and m_vpnOn; updateUi then derives the widgets from those flags. The
 * screen may be destroyed during a wait, so a coroutine checks a QPointer before it touches the
 * screen again. A full account opens a DeviceLimitDialog and keeps the screen busy until that
 * closes. buildUi must run before updateUi and applyLook, which use its widgets without checking
 * them.
 */
#include "login_screen.h"

#include "client/core/api_error.h"
#include "client/core/auth_controller.h"
#include "device_limit_dialog.h"
#include "client/core/persian_format.h"
#include "client/core/start_detached.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_logo.h"
#include "client/ui/app_theme.h"
#include "client/ui/app_tokens.h"
#include "client/ui/field_label.h"
#include "client/ui/focus_ring.h"
#include "client/ui/icon_box.h"
#include "client/ui/icons.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"
#include "client/ui/sign_in_step_card.h"
#include "client/ui/snackbar.h"
#include "client/ui/tappable_widget.h"
#include "client/ui/window_layers.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QValidator>
#include <QVBoxLayout>

#include <functional>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcLogin, "tarovel.signin")

namespace st = tokens::login;
namespace signIn = tokens::signInPage;

// The two digits of "09" plus the nine that isValidPhone asks for; the limit and that pattern have
// to change together.
constexpr int kPhoneMaxLength = 11;
// Both the most the code field takes and the length at which it submits itself. The messages spell
// the five out in their own text, so they do not follow this constant.
constexpr int kCodeLength = 5;
constexpr int kPasswordMaxLength = 200;
constexpr std::chrono::milliseconds kErrorSnackDuration{4000};

const QString kVpnOnError = QStringLiteral("ابتدا VPN را خاموش کن.");
const QString kBadPhoneError = QStringLiteral("شماره موبایل باید با ۰۹ شروع شود و ۱۱ رقم باشد.");
const QString kSendCodeFailed = QStringLiteral("خطا در ارسال کد.");
const QString kSignInFailed = QStringLiteral("خطا در ورود.");

// ASCII digits only, as typed or pasted: other characters (Persian digits
// included) are dropped rather than the whole edit refused, so a pasted
// "0912 345 6789" still gives the number. It also holds the length limit:
// QLineEdit's maxLength would cut the paste before the blanks are dropped.
class AsciiDigitsValidator : public QValidator
{
public:
    AsciiDigitsValidator(int maxLength, QObject *parent) : QValidator(parent), m_maxLength(maxLength) {}

    // Rewrites the input instead of judging it. For "12a3" with the caret after the "a" (pos 3) it
    // keeps "123" and sets the caret to 2, as only two of the kept digits stood before it. Once
    // maxLength digits are kept the rest is dropped, so a digit typed into the middle of a full
    // field pushes the last one out.
    State validate(QString &input, int &pos) const override
    {
        QString kept;
        int keptBeforeCaret = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c < u'0' || c > u'9' || kept.size() >= m_maxLength)
                continue;
            kept.append(c);
            if (i < pos)
                ++keptBeforeCaret;
        }
        input = kept;
        pos = keptBeforeCaret;
        // Acceptable even for an empty or short text: QLineEdit emits returnPressed only for
        // acceptable input, and Return on a short code has to reach submitCode to get its message.
        return Acceptable;
    }

private:
    int m_maxLength;
};

// A flat text button: the text is the button, so keyboard travel rings the
// text, and Return presses it as it does the kit's buttons.
class TextButton : public QPushButton
{
public:
    TextButton(const QString &text, QWidget *parent)
        : QPushButton(text, parent)
        , m_focus(new KeyboardFocusWatch(this))
    {
        clickOnReturn(this);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPushButton::paintEvent(event);
        if (!m_focus->isOn())
            return;
        QPainter painter(this);
        // The rectangle is pulled in by half the ring's width, since a stroke runs along the
        // middle of its path and would otherwise be cut at the widget's edge. A radius of half the
        // height rounds the ends fully.
        constexpr qreal half = tokens::focusRing::width / 2;
        const QRectF line = QRectF(rect()).adjusted(half, half, -half, -half);
        paintFocusRing(painter, line, line.height() / 2);
    }

private:
    KeyboardFocusWatch *m_focus;
};

// The flat text buttons under the form; their colour and weight follow
// enabled/disabled as the sign-in design gives them.
QPushButton *makeTextButton(const QString &text, QWidget *parent)
{
    auto *button = new TextButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not by a click, so pressing one of these with the mouse leaves the cursor
    // in the field being typed in.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Reads isEnabled() at the moment of the call and does not follow it, so it has to run again after
// each setEnabled; updateUi does that by ending with applyLook.
void styleTextButton(QPushButton *button, qreal pixelSize)
{
    const AppPalette &p = AppPalette::current();
    const bool on = button->isEnabled();
    button->setFont(KitLabel::kitFont(pixelSize, on ? st::textButtonWeight : st::disabledTextButtonWeight));
    QPalette pal = button->palette();
    const QColor colour = on ? p.accent : p.textMuted;
    pal.setColor(QPalette::ButtonText, colour);
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, p.textMuted);
    button->setPalette(pal);
    // Flat buttons still draw a frame on press in some styles, and a dotted one
    // on focus; the text is the button, and the focus ring marks it.
    const QString sheet =
        QStringLiteral("QPushButton { border: none; outline: none; background: transparent; "
                       "padding: %1px %2px; color: %3; }")
            .arg(st::textButtonPadV)
            .arg(st::textButtonPadH)
            .arg(qssColor(colour));
    // updateUi gets here on every tick of the resend countdown, and setting a style sheet makes Qt
    // polish the button anew, so an unchanged sheet is left alone.
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
}

PanelButton *makePrimaryButton(const QString &text, QWidget *parent)
{
    auto *button = new PanelButton(text, PanelButtonVariant::primary, PanelButtonSize::md, parent);
    button->setExpand(true);
    button->setIconAfter(true);
    return button;
}

QLineEdit *makeLtrField(const QString &hint, int maxLength, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    // Zero leaves QLineEdit's own limit in place, which the digit fields need because their
    // validator does the limiting.
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    // Phone numbers, codes and passwords read left to right even though the app around them runs
    // right to left.
    field->setLayoutDirection(Qt::LeftToRight);
    field->setMinimumHeight(st::fieldHeight);
    return field;
}

// The phone and the code: centred ASCII digits, at most maxLength of them.
QLineEdit *makeDigitField(const QString &hint, int maxLength, const QFont &font, QWidget *parent)
{
    auto *field = makeLtrField(hint, 0, parent);
    field->setValidator(new AsciiDigitsValidator(maxLength, field));
    field->setAlignment(Qt::AlignCenter);
    field->setFont(font);
    return field;
}

// A column without margins or spacing: every gap is added where it stands.
QVBoxLayout *tightColumn(QWidget *widget)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

void addSpace(QVBoxLayout *layout, int px)
{
    layout->addSpacing(px);
}

// The VPN notice's box: the danger colour at 8 % as fill and 35 % as border.
class TintedBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        constexpr qreal kFill = 0.08;
        constexpr qreal kBorder = 0.35;
        const QColor danger = AppPalette::current().danger;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(danger, kBorder), 1));
        painter.setBrush(withAlpha(danger, kFill));
        // The 1 px pen is centred on the path: half a pixel in, it covers exactly the outermost
        // pixel row, where a path on the edge itself would be blurred and half cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), st::vpnRadius, st::vpnRadius);
    }
};

} // namespace

LoginScreen::LoginScreen(AuthController &auth, VpnCheck vpn, QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_vpn(std::move(vpn))
{
    m_resendTimer.setInterval(kResendTickInterval);
    connect(&m_resendTimer, &QTimer::timeout, this, &LoginScreen::resendTick);
    m_vpnTimer.setInterval(kVpnPollInterval);
    connect(&m_vpnTimer, &QTimer::timeout, this,
            [this] { startDetached(refreshVpnFlag(), lcLogin, "checking the VPN"); });

    // updateUi dereferences the widgets, so they are built before the controller's signal is
    // connected and before the first update.
    buildUi();
    connect(&m_auth, &AuthController::changed, this, &LoginScreen::updateUi);
    updateUi();
    applyLook();
}

DeviceLimitDialog *LoginScreen::deviceLimitDialog() const
{
    return m_dialog;
}

LoginScreen::~LoginScreen()
{
    m_resendTimer.stop();
    m_vpnTimer.stop();
    // The dialog may belong to the window's layers and outlive the screen, so it is closed
    // separately. In a bare screen it is a child and dies with it; being the timer's context, it
    // then takes the pending call along.
    if (m_dialog) {
        // Its closed() must not reach a screen that is half destroyed.
        disconnect(m_dialog, nullptr, this, nullptr);
        // Closed from the event loop: when the whole window is going down the
        // layers delete the dialog themselves and this never runs.
        QTimer::singleShot(0, m_dialog, [dialog = m_dialog] {
            if (dialog)
                dialog->dismiss();
        });
    }
}

void LoginScreen::setVpnPollInterval(std::chrono::milliseconds interval)
{
    // Also works while the timer runs: Qt restarts it with the new period.
    m_vpnTimer.setInterval(interval);
}

void LoginScreen::setResendTickInterval(std::chrono::milliseconds interval)
{
    m_resendTimer.setInterval(interval);
}

bool LoginScreen::isValidPhone(const QString &text)
{
    // Without UseUnicodePropertiesOption \d is ASCII only.
    static const QRegularExpression kPhone(QStringLiteral("^09\\d{9}$"));
    // Trims first, so blanks around the number do not matter. "09123456789" passes; "9123456789"
    // fails for its missing zero, and a number in Persian digits fails as well.
    return kPhone.match(text.trimmed()).hasMatch();
}

QString LoginScreen::trimmedPhone() const
{
    return m_phoneField->text().trimmed();
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    // Focus and polling start with the first show only. The constructor's updateUi recorded the
    // step's field but gave it no focus, as the screen was not visible then. The timer first fires
    // after a full interval, hence the direct check before it starts; hiding the screen does not
    // stop it.
    m_shownOnce = true;
    // Typing goes into the form without a click first.
    if (m_stepField)
        m_stepField->setFocus(Qt::OtherFocusReason);
    startDetached(refreshVpnFlag(), lcLogin, "checking the VPN");
    m_vpnTimer.start();
}

void LoginScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The theme reaches the screen as a new application palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyLook();
}

// ---- flows -----------------------------------------------------------------

QCoro::Task<> LoginScreen::refreshVpnFlag()
{
    QPointer self(this);
    // The frame keeps its own check: the screen may go during it.
    const VpnCheck vpn = m_vpn;
    // With no check supplied the flag comes out false, and the form is not blocked.
    bool on = false;
    if (vpn)
        on = co_await vpn();
    // An unchanged answer ends here, so the regular polling does not rebuild the look each time.
    if (!self || on == m_vpnOn)
        co_return;
    m_vpnOn = on;
    updateUi();
}

QCoro::Task<> LoginScreen::sendCode()
{
    // A double press, or "continue" and resend together, must send one code.
    if (m_busy)
        co_return;
    QPointer self(this);
    co_await refreshVpnFlag();
    // Busy is asked a second time because the wait above gives control back to the event loop: two
    // quick presses can both pass the first test, and the one that resumes later stops here. From
    // this test to setBusy(true) there is no further wait, so nothing can slip in between.
    if (!self || m_busy || refusePhone())
        co_return;
    setBusy(true);
    try {
        const int ttl = co_await m_auth.requestCode(trimmedPhone());
        if (!self)
            co_return;
        // Moves the form to the code step; only changePhone takes it back. A failed resend leaves
        // it set, so the user can still enter the code received earlier.
        m_codeSent = true;
        startResendCountdown(ttl);
        updateUi();
        // A resend too: the code comes next.
        m_codeField->setFocus(Qt::OtherFocusReason);
    } catch (const ApiError &e) {
        if (self)
            showError(e.message());
    } catch (...) {
        if (self)
            showError(kSendCodeFailed);
    }
    // Reached on success and on failure alike; only a destroyed screen skips it.
    if (self)
        setBusy(false);
}

void LoginScreen::startResendCountdown(int seconds)
{
    // Restarting gives the first second its full length even when an earlier countdown was still
    // running. A count of zero or less lets the user resend at once, and the next tick settles it
    // at 0.
    m_resendTimer.stop();
    m_resendSeconds = seconds;
    m_resendTimer.start();
    updateUi();
}

void LoginScreen::resendTick()
{
    // Each tick takes one off, whatever the timer's interval. From 3 the count goes 2, 1, 0, so
    // the third tick stops the timer and updateUi enables the button.
    if (m_resendSeconds <= 1) {
        m_resendTimer.stop();
        m_resendSeconds = 0;
    } else {
        --m_resendSeconds;
    }
    updateUi();
}

QCoro::Task<> LoginScreen::submitCode()
{
    const QString code = m_codeField->text().trimmed();
    // The length is checked before busy, so a short code gets its message without any request. The
    // VPN and phone checks are not repeated on this path.
    if (code.size() != kCodeLength) {
        showError(QStringLiteral("کد ۵ رقمی را وارد کنید."));
        co_return;
    }
    if (m_busy)
        co_return;
    QPointer self(this);
    // signIn is false for a success, for a full account and for a destroyed screen, so the code is
    // offered for retyping only after a real failure. By then the field may be hidden, for
    // instance by the VPN notice, and is left alone.
    const bool failed = co_await signIn(&AuthController::verifyCode, code);
    // The fifth digit took the focus away: give it back with the code
    // selected, so the next digits replace it and Backspace reaches it.
    if (failed && self && m_codeField->isVisible()) {
        m_codeField->setFocus(Qt::OtherFocusReason);
        m_codeField->selectAll();
    }
}

QCoro::Task<> LoginScreen::submitPassword()
{
    if (m_busy)
        co_return;
    QPointer self(this);
    // The check comes before busy is set, so a second press can start this coroutine again during
    // the wait. The test of m_busy further down stops whichever call resumes after the other has
    // begun to sign in.
    co_await refreshVpnFlag();
    if (!self || refusePhone())
        co_return;
    // Not trimmed: a password of blanks is a password.
    const QString password = m_passwordField->text();
    if (password.isEmpty()) {
        showError(QStringLiteral("رمز عبور را وارد کنید."));
        co_return;
    }
    if (m_busy)
        co_return;
    co_await signIn(&AuthController::passwordLogin, password);
}

// Shared by both ways of signing in: call is the controller method to use, secret the code or the
// password. The result says whether the call threw, not whether the user is signed in. Callers
// must have checked m_busy, as it is set here without asking.
QCoro::Task<bool> LoginScreen::signIn(SignInCall call, QString secret)
{
    QPointer self(this);
    setBusy(true);
    bool failed = false;
    try {
        // Through std::invoke, not (m_auth.*call)(...): g++ 12's -fsanitize=vptr
        // check of that expression in a coroutine reads a stale "this".
        const LoginResult result = co_await std::invoke(call, m_auth, trimmedPhone(), secret);
        if (!self)
            co_return false;
        // Returns without clearing busy: the device dialog is open now, and the handler of its
        // closed() signal clears it.
        if (takeDeviceSlot(result))
            co_return false;
    } catch (const ApiError &e) {
        failed = true;
        if (self)
            showError(e.message());
    } catch (...) {
        failed = true;
        if (self)
            showError(kSignInFailed);
    }
    if (self)
        setBusy(false);
    co_return failed;
}

bool LoginScreen::refusePhone()
{
    // The VPN comes first: while it is on the form is hidden, and a complaint about the number
    // would point at a field the user cannot see. The flag is only as fresh as the last
    // refreshVpnFlag, which is why callers await that just before.
    if (m_vpnOn) {
        showError(kVpnOnError);
        return true;
    }
    if (!isValidPhone(m_phoneField->text())) {
        showError(kBadPhoneError);
        return true;
    }
    return false;
}

bool LoginScreen::takeDeviceSlot(const LoginResult &result)
{
    // A success is already a session: the home gate replaces this screen when
    // the controller notifies. A full account keeps the screen busy until the
    // dialog closes.
    const auto *slot = std::get_if<DeviceSlotRequired>(&result);
    if (!slot)
        return false;
    showDeviceLimitDialog(*slot);
    return true;
}

void LoginScreen::showDeviceLimitDialog(const DeviceSlotRequired &slot)
{
    // The old dialog is disconnected before it is dismissed; otherwise its closed() would clear
    // busy while the new one is about to open.
    if (m_dialog) {
        disconnect(m_dialog, nullptr, this, nullptr);
        m_dialog->dismiss();
    }
    QPointer self(this);
    // The sink may be called after both the dialog and this screen are gone, so it holds a guarded
    // pointer and then does nothing.
    auto *dialog = new DeviceLimitDialog(m_auth, slot, [self](const QString &text) {
        if (self)
            self->showError(text);
    });
    m_dialog = dialog;
    // closed() comes from its buttons, from a tap outside (the route leaves
    // the layers) and at the latest from its destructor.
    connect(dialog, &DeviceLimitDialog::closed, this, [this, dialog] {
        // Only the current dialog may release the screen.
        if (m_dialog != dialog)
            return;
        m_dialog = nullptr;
        setBusy(false);
    });
    if (WindowLayers *layers = WindowLayers::of(this)) {
        // A tap outside removes the route without calling the dialog, so this is how it learns of
        // it. The dialog is the context object, so the connection ends with it, and repeated
        // signals are harmless because dismiss() returns once closed() has been sent.
        connect(layers, &WindowLayers::routesChanged, dialog, [layers, dialog] {
            if (!layers->contains(dialog))
                dialog->dismiss();
        });
        layers->pushModal(dialog, ModalOptions{});
    } else {
        // Outside a window with layers (a bare screen): over the screen itself.
        dialog->setParent(this);
        constexpr int inset = st::bareDialogInset;
        dialog->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
        dialog->show();
        dialog->raise();
    }
}

void LoginScreen::showError(const QString &text)
{
    showSnack(this, shownLine(text), kErrorSnackDuration, AppPalette::current().danger);
}

// ---- widgets ---------------------------------------------------------------

void LoginScreen::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    updateUi();
}

void LoginScreen::submitPhoneStep()
{
    if (m_busy)
        return;
    // Return in either field and the submit button all come here, so the mode alone decides which
    // flow runs. Each flow tests m_busy again after its VPN check.
    if (m_passwordMode)
        startDetached(submitPassword(), lcLogin, "signing in with the password");
    else
        startDetached(sendCode(), lcLogin, "sending the code");
}

void LoginScreen::submitCodeStep()
{
    // Any length: a short code gets its message.
    if (!m_busy)
        startDetached(submitCode(), lcLogin, "submitting the code");
}

void LoginScreen::togglePasswordMode()
{
    if (m_busy)
        return;
    // The phone number stays, but the password is cleared and masked again, so a typed password
    // does not reappear in plain text when the user comes back to this mode.
    m_passwordMode = !m_passwordMode;
    m_passwordField->clear();
    m_showPassword = false;
    updateUi();
}

void LoginScreen::changePhone()
{
    if (m_busy)
        return;
    // The number stays in its field to be corrected. The remaining seconds are not reset: the
    // phone step does not look at them, and the next code sent overwrites them.
    m_codeSent = false;
    m_codeField->clear();
    m_resendTimer.stop();
    updateUi();
}

void LoginScreen::onCodeChanged()
{
    // Also runs when the field is cleared or changed from code; an empty text has length 0 and
    // submits nothing. Dropping the focus keeps further keys out of the code while it is checked,
    // and submitCode restores it on failure.
    if (m_codeField->text().trimmed().size() == kCodeLength && !m_busy) {
        m_codeField->clearFocus();
        startDetached(submitCode(), lcLogin, "submitting the code");
    }
}

void LoginScreen::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a Tab stop: every field and button is one, and the page follows them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *pageRow = new QHBoxLayout(page);
    // The title bar floats over the top of every page.
    pageRow->setContentsMargins(st::padding, WindowLayers::kTitleBarHeight + st::padding, st::padding, st::padding);
    auto *column = new QWidget(page);
    column->setMaximumWidth(signIn::maxWidth);
    pageRow->addStretch(1);
    // The 100 against 1 on each side gives the column nearly all of a narrow page: of 1020 px it
    // would get 1000. Once it reaches its maximum width, the two stretches share the rest equally
    // and keep it centred.
    pageRow->addWidget(column, 100);
    pageRow->addStretch(1);
    m_scroll->setWidget(page);

    auto *col = tightColumn(column);
    col->addStretch(1);

    auto *header = new QHBoxLayout;
    header->setSpacing(signIn::headerGap);
    header->addWidget(new AppLogo(signIn::logoSize, column));
    header->addWidget(makeKitLabel(QStringLiteral("تارول"), signIn::productName, column), 0, Qt::AlignVCenter);
    header->addStretch(1);
    col->addLayout(header);
    addSpace(col, st::headerToCard);

    m_card = new SignInStepCard(QStringLiteral("پنل اشتراکی تارول"), QStringLiteral("ورود یا ثبت\u200cنام"),
                                QString(), 0, column);
    m_card->setObjectName(QStringLiteral("signInCard"));
    auto *body = new QWidget;
    auto *card = tightColumn(body);

    m_notice = new NoticeBox(Tone::danger, QString(), body);
    m_notice->setObjectName(QStringLiteral("authMessage"));
    card->addWidget(m_notice);
    // The gap is a widget, not layout spacing, so that it can be hidden together with the notice
    // and leaves no hole.
    m_noticeGap = new QWidget(body);
    m_noticeGap->setFixedHeight(st::noticeGap);
    card->addWidget(m_noticeGap);

    m_vpnBox = buildVpnNotice(body);
    m_phoneStep = buildPhoneStep(body);
    m_codeStep = buildCodeStep(body);
    // All three parts sit in the card for good. updateUi shows one at a time, and a hidden one
    // takes no room in the layout.
    card->addWidget(m_vpnBox);
    card->addWidget(m_phoneStep);
    card->addWidget(m_codeStep);
    m_card->setChild(body);

    col->addWidget(m_card);
    col->addStretch(1);
}

QWidget *LoginScreen::buildPhoneStep(QWidget *parent)
{
    auto *step = new QWidget(parent);
    step->setObjectName(QStringLiteral("phoneStep"));
    auto *v = tightColumn(step);

    v->addWidget(new FieldLabel(QStringLiteral("شماره موبایل"), step));
    QFont phoneFont = KitLabel::kitFont(st::phoneDigits);
    phoneFont.setLetterSpacing(QFont::AbsoluteSpacing, st::phoneLetterSpacing);
    m_phoneField = makeDigitField(QStringLiteral("09xxxxxxxxx"), kPhoneMaxLength, phoneFont, step);
    m_phoneField->setObjectName(QStringLiteral("phoneField"));
    // No desktop autofill; the input-method hints are the nearest thing.
    m_phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly | Qt::ImhDigitsOnly);
    connect(m_phoneField, &QLineEdit::returnPressed, this, &LoginScreen::submitPhoneStep);
    v->addWidget(m_phoneField);

    // The block holds its own gap and label as well, so hiding it for the code mode removes the
    // space along with the field.
    m_passwordBlock = new QWidget(step);
    auto *pv = tightColumn(m_passwordBlock);
    addSpace(pv, st::passwordGap);
    pv->addWidget(new FieldLabel(QStringLiteral("رمز عبور"), m_passwordBlock));
    m_passwordField = makeLtrField(QString(), kPasswordMaxLength, m_passwordBlock);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setFont(KitLabel::kitFont(st::password));
    // A widget style sheet of its own, so the bullet survives the app sheet.
    m_passwordField->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    m_passwordField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_passwordToggle = new QAction(m_passwordField);
    m_passwordToggle->setObjectName(QStringLiteral("passwordToggle"));
    m_passwordField->addAction(m_passwordToggle, QLineEdit::TrailingPosition);
    // Flips the flag only; updateUi turns it into the echo mode and tooltip, and applyLook into
    // the icon.
    connect(m_passwordToggle, &QAction::triggered, this, [this] {
        m_showPassword = !m_showPassword;
        updateUi();
    });
    connect(m_passwordField, &QLineEdit::returnPressed, this, &LoginScreen::submitPhoneStep);
    pv->addWidget(m_passwordField);
    v->addWidget(m_passwordBlock);

    addSpace(v, st::submitGap);
    m_phoneSubmit = makePrimaryButton(QString(), step);
    m_phoneSubmit->setObjectName(QStringLiteral("phoneSubmit"));
    v->addWidget(m_phoneSubmit);

    addSpace(v, st::buttonGap);
    m_modeToggle = makeTextButton(QString(), step);
    m_modeToggle->setObjectName(QStringLiteral("modeToggle"));
    connect(m_modeToggle, &QAbstractButton::clicked, this, &LoginScreen::togglePasswordMode);
    v->addWidget(m_modeToggle, 0, Qt::AlignHCenter);
    return step;
}

QWidget *LoginScreen::buildCodeStep(QWidget *parent)
{
    auto *step = new QWidget(parent);
    step->setObjectName(QStringLiteral("codeStep"));
    auto *v = tightColumn(step);

    v->addWidget(new FieldLabel(QStringLiteral("کد تأیید"), step));
    QFont codeFont = KitLabel::kitFont(st::codeDigits);
    // QFont adds the spacing after every digit, the last one included. With a spacing of 8 the
    // visible digits would sit 4 px left of the centre; the left text margin of 8 set below
    // narrows the area from that side and moves its centre 4 px right again.
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, st::codeLetterSpacing);
    m_codeField = makeDigitField(QStringLiteral("-----"), kCodeLength, codeFont, step);
    m_codeField->setObjectName(QStringLiteral("codeField"));
    // The spacing also follows the last digit; shift by half of it so the digits sit centred.
    m_codeField->setTextMargins(st::codeLetterSpacing, 0, 0, 0);
    m_codeField->setMinimumHeight(st::codeFieldHeight);
    m_codeField->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    connect(m_codeField, &QLineEdit::textChanged, this, &LoginScreen::onCodeChanged);
    connect(m_codeField, &QLineEdit::returnPressed, this, &LoginScreen::submitCodeStep);
    v->addWidget(m_codeField);

    addSpace(v, st::sentToGap);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    m_sentToPrefix =
        makeKitLabel(QStringLiteral("ارسال\u200cشده به "), tokens::caption, step, &AppPalette::textMuted);
    m_sentToPrefix->setObjectName(QStringLiteral("sentToPrefix"));
    row->addWidget(m_sentToPrefix, 0, Qt::AlignVCenter);
    m_sentTo = makeKitLabel(QString(), st::sentToNumber, step, &AppPalette::textMuted);
    m_sentTo->setObjectName(QStringLiteral("sentTo"));
    row->addWidget(m_sentTo, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_changePhone = makeTextButton(QStringLiteral("تغییر شماره"), step);
    m_changePhone->setObjectName(QStringLiteral("changePhone"));
    connect(m_changePhone, &QAbstractButton::clicked, this, &LoginScreen::changePhone);
    row->addWidget(m_changePhone);
    v->addLayout(row);

    addSpace(v, st::buttonGap);
    m_codeSubmit = makePrimaryButton(QStringLiteral("ورود"), step);
    m_codeSubmit->setObjectName(QStringLiteral("codeSubmit"));
    m_codeSubmit->setIcon(Icon::login);
    v->addWidget(m_codeSubmit);

    addSpace(v, st::buttonGap);
    m_resend = makeTextButton(QString(), step);
    m_resend->setObjectName(QStringLiteral("resendButton"));
    connect(m_resend, &QAbstractButton::clicked, this, [this] {
        // The same condition as updateUi uses to enable the button. sendCode then repeats the VPN
        // and phone checks, so a resend can be refused just as a first send can.
        if (m_resendSeconds < 1 && !m_busy)
            startDetached(sendCode(), lcLogin, "sending the code");
    });
    v->addWidget(m_resend, 0, Qt::AlignHCenter);
    return step;
}

QWidget *LoginScreen::buildVpnNotice(QWidget *parent)
{
    auto *box = new TintedBox(parent);
    box->setObjectName(QStringLiteral("vpnNotice"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(st::vpnPadH, st::vpnPadTop, st::vpnPadH, st::vpnPadBottom);
    v->setSpacing(0);
    auto *icon = new IconBox(Icon::vpnKey, st::vpnIconSize, box);
    icon->setIconColor(paletteSlot(&AppPalette::danger));
    // A function of the palette rather than a fixed colour, so the 14 % tint is worked out from
    // whichever danger colour the palette passed in has.
    icon->setFill([](const AppPalette &p) { return withAlpha(p.danger, 0.14); });
    v->addWidget(icon, 0, Qt::AlignHCenter);
    addSpace(v, st::vpnIconGap);
    auto *title = makeKitLabel(QStringLiteral("VPN روشن است"), st::vpnTitle, box);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    addSpace(v, st::vpnTitleGap);
    auto *text = makeKitLabel(QStringLiteral("برای استفاده از تارول باید VPN را خاموش کنی. سرویس ما خودش اتصال امن را "
                                          "برقرار می\u200cکند و با VPN روشن کار نمی\u200cکند."),
                           st::vpnText, box);
    text->setAlignment(Qt::AlignHCenter);
    v->addWidget(text);
    addSpace(v, st::vpnTextGap);
    m_vpnRecheck = makePrimaryButton(QStringLiteral("خاموش کردم، بررسی کن"), box);
    m_vpnRecheck->setObjectName(QStringLiteral("vpnRecheck"));
    m_vpnRecheck->setIcon(Icon::refresh);
    // Set once and independent of m_busy. If the VPN is off by now, refreshVpnFlag notes the
    // change and updateUi brings the form back.
    m_vpnRecheck->setAction([this] { startDetached(refreshVpnFlag(), lcLogin, "checking the VPN"); });
    v->addWidget(m_vpnRecheck);
    return box;
}

void LoginScreen::updateUi()
{
    // A sent code outranks the password mode, both in this text and in which step is shown.
    if (m_codeSent)
        m_card->setStepText(QStringLiteral("کد ۵ رقمی پیامک\u200cشده را وارد کنید"));
    else if (m_passwordMode)
        m_card->setStepText(QStringLiteral("شماره موبایل و رمز عبور خود را وارد کنید"));
    else
        m_card->setStepText(QStringLiteral("برای ورود، شماره موبایل خود را وارد کنید"));
    m_card->setStep(m_codeSent ? 1 : 0);

    // The message belongs to the controller, whose changed signal runs this method again.
    const std::optional<QString> &message = m_auth.message();
    m_notice->setVisible(message.has_value());
    m_noticeGap->setVisible(message.has_value());
    if (message)
        m_notice->setText(*message);

    m_vpnBox->setVisible(m_vpnOn);
    m_phoneStep->setVisible(!m_vpnOn && !m_codeSent);
    m_codeStep->setVisible(!m_vpnOn && m_codeSent);
    // Whichever way a step comes up (a sent code, "change number", the VPN
    // notice going away), typing goes straight into its first field.
    QLineEdit *stepField = m_vpnOn ? nullptr : m_codeSent ? m_codeField : m_phoneField;
    // Focus moves only when the step itself changes. An update for a countdown tick or for busy
    // finds the same field and leaves the cursor where it is, for example in the password field.
    // Behind the VPN notice the remembered field is null, so the form counts as new when it
    // returns.
    if (stepField && stepField != m_stepField && isVisible())
        stepField->setFocus(Qt::OtherFocusReason);
    m_stepField = stepField;

    m_passwordBlock->setVisible(m_passwordMode);
    m_passwordField->setEchoMode(m_showPassword ? QLineEdit::Normal : QLineEdit::Password);
    m_passwordToggle->setToolTip(m_showPassword ? QStringLiteral("پنهان کردن رمز") : QStringLiteral("نمایش رمز"));

    // The busy look ignores presses by itself; the flows check busy as well.
    m_phoneSubmit->setLabel(m_passwordMode ? QStringLiteral("ورود") : QStringLiteral("ادامه"));
    m_phoneSubmit->setIcon(m_passwordMode ? Icon::login : Icon::arrowBack);
    m_phoneSubmit->setLoading(m_busy);
    m_phoneSubmit->setAction([this] { submitPhoneStep(); });
    m_codeSubmit->setLoading(m_busy);
    m_codeSubmit->setAction([this] { submitCodeStep(); });
    m_modeToggle->setText(m_passwordMode ? QStringLiteral("ورود با کد پیامکی") : QStringLiteral("ورود با رمز عبور"));
    m_modeToggle->setEnabled(!m_busy);

    // The number comes from the phone field, which is hidden during the code step, so it matches
    // what signIn sends along with the code.
    m_sentTo->setText(trimmedPhone());
    m_changePhone->setEnabled(!m_busy);
    // At 1 the button is still disabled and its text counts one second; it opens at 0.
    m_resend->setEnabled(m_resendSeconds < 1 && !m_busy);
    m_resend->setText(m_resendSeconds < 1 ? QStringLiteral("ارسال مجدد کد")
                                          : QStringLiteral("ارسال مجدد کد تا ") + formatPersianNumber(m_resendSeconds) +
                                                QStringLiteral(" ثانیه دیگر"));
    // Last, because the text buttons take their colour and weight from the enabled states set
    // above.
    applyLook();
}

// Covers what does not follow the palette by itself: the eye icon is drawn in a given colour and
// the text buttons carry a style sheet with a fixed one. It therefore runs after each palette
// change as well as after each state change.
void LoginScreen::applyLook()
{
    const AppPalette &p = AppPalette::current();
    m_passwordToggle->setIcon(
        Icons::icon(m_showPassword ? Icon::visibilityOff : Icon::visibility, st::toggleIconSize, p.textMuted));
    styleTextButton(m_modeToggle, st::textButtonPx);
    styleTextButton(m_changePhone, st::smallTextButtonPx);
    styleTextButton(m_resend, st::textButtonPx);
}

} // namespace tarovel
