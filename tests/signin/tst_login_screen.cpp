/*
 * Plays a user signing in: types and clicks in the login screen, scripts what the server answers,
 * and checks the screen, its messages, the focus and the requests sent. The Fixture answers every
 * sign-in call with success until a test registers another answer, and start() brings up the
 * session and then the window. From there helpers lead on to the code step and to the device-limit
 * dialog, which opens when a sign-in is answered with a device list instead of a token. Checks
 * that something is not sent wait a little first, since an absence gives no signal. Tests about
 * focus also wait for the window to be active.
 */
#include "client/core/api_client.h"
#include "client/app/standard_probes.h"
#include "client/core/auth_controller.h"
#include "client/signin/device_limit_dialog.h"
#include "client/signin/login_screen.h"
#include "client/core/settings_store.h"
#include "client/ui/app_fonts.h"
#include "client/ui/app_palette.h"
#include "client/ui/kit_label.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"
#include "client/ui/window_layers.h"
#include "tests/support/client_fixture.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"
#include "tests/support/ui_test_setup.h"
#include "tests/ui/focus_walk.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tarovel;
using namespace std::chrono_literals;
using testsupport::RecordedRequest;
using testsupport::ScriptedAnswer;

namespace {

const QString kPhone = QStringLiteral("09121234567");
const QString kBadPhoneText = QStringLiteral("شماره موبایل باید با ۰۹ شروع شود و ۱۱ رقم باشد.");
const QString kFreeFailedText = QStringLiteral("خارج کردن دستگاه انجام نشد.");
// Served to the profile read that may follow a sign-in; these tests don't look at its fields.
const QByteArray kProfileAnswer =
    R"({"firstName":"سارا","lastName":"رضایی","phone":"09121234567","createdAt":"2024-03-01T10:00:00+03:30"})";
// A sign-in that succeeds. The same answer serves the code, the password and the freeing of a
// device, which all end in a session.
const QByteArray kSessionAnswer = R"({"accessToken":"tok-9","user":{"phone":"09121234567"}})";
const QString kShortCodeText = QStringLiteral("کد ۵ رقمی را وارد کنید.");
// Sent with status 200 in place of a token. The second device has a null lastSeen, which the
// dialog must show as unknown activity.
const QByteArray kTwoDevices =
    R"({"needDeviceSlot":true,"pendingToken":"pend-1","devices":[)"
    R"({"id":"dev-1","label":"لپ‌تاپ خانه","lastSeen":"2025-01-01T10:00:00Z"},)"
    R"({"id":"dev-2","label":"گوشی قدیمی","lastSeen":null}]})";
// One device with a label too long for a narrow row, for the pictures in renderScreens().
const QByteArray kLongLabel =
    R"({"needDeviceSlot":true,"pendingToken":"pend-1","devices":[)"
    R"({"id":"dev-1","label":"لپ‌تاپ کاری خیلی خیلی قدیمی دفتر مرکزی طبقهٔ سوم کنار پنجره","lastSeen":"2025-01-01T10:00:00Z"}]})";
constexpr int kWaitMs = 5000;
// start() takes the narrow size unless told otherwise; the tests that tap beside the dialog ask
// for the wide one.
constexpr QSize kNarrow{420, 760};
constexpr QSize kWide{1180, 760};

// Stands in for the machine's real network interfaces, so the result doesn't depend on whether a
// VPN runs where the tests do: either no interface at all or a single tunnel.
QList<NetworkInterfaceInfo> interfaces(bool vpn)
{
    if (!vpn)
        return {};
    return {{QStringLiteral("tun0"), true, false, true}};
}

// One sign-in screen as the first page of a window's layers, against one test
// panel through the real API client and session controller.
struct Fixture : testsupport::ClientFixture
{
    // Must be filled before start(), which passes it to the controller.
    SessionHooks hooks;
    std::unique_ptr<AuthController> auth;
    std::unique_ptr<WindowLayers> layers;
    QPointer<LoginScreen> screen;
    // Shared rather than a plain bool: the detector's callback keeps its own reference, so the
    // flag stays valid for as long as the callback does.
    std::shared_ptr<bool> vpnOn = std::make_shared<bool>(false);

    // Sets up the answers for a sign-in that goes well. A test changes one of them by registering
    // the same method and path again, so it states just what differs.
    Fixture()
    {
        hooks.disconnectProxyWithReset = [] {};
        hooks.clearWebViewCookies = []() -> QCoro::Task<> { co_return; };
        server.on("GET", "/products", ScriptedAnswer::json(200, "[]"));
        server.on("GET", "/me/heartbeat", ScriptedAnswer::json(200, R"({"ok":true})"));
        server.on("GET", "/profile", ScriptedAnswer::json(200, kProfileAnswer));
        server.on("POST", "/auth/request-code", ScriptedAnswer::json(200, R"({"ok":true,"ttl":120})"));
        server.on("POST", "/auth/verify-code", ScriptedAnswer::json(200, kSessionAnswer));
        server.on("POST", "/auth/password-login", ScriptedAnswer::json(200, kSessionAnswer));
    }

    ~Fixture()
    {
        // The screen was given the controller by reference, so the layers holding the screen go
        // first. Both go here while the base's client and settings still exist.
        layers.reset();
        auth.reset();
    }

    // signedIn: a stored session, so that the screen can watch it end.
    bool start(QSize size = kNarrow, bool signedIn = false)
    {
        // The token has to be in the store before the controller is created, so that the session
        // comes up as signed in. The login screen is shown all the same.
        if (signedIn)
            memory->values.insert(SettingsKeys::accessToken, QStringLiteral("tok-1"));
        // The session's own detector is fixed to "no VPN". Only the screen's detector below
        // follows vpnOn, so a test can raise the VPN notice without disturbing the session start.
        auth = std::make_unique<AuthController>(*api, *settings, standardSessionProbes(VpnDetector([] { return interfaces(false); })),
                                                hooks);
        const AuthStatus expected = signedIn ? AuthStatus::authenticated : AuthStatus::unauthenticated;
        if (!QTest::qWaitFor([&] { return auth->status() == expected; }, kWaitMs))
            return false;
        layers = std::make_unique<WindowLayers>();
        layers->resize(size);
        auto flag = vpnOn;
        screen = new LoginScreen(*auth, vpnCheckFor(VpnDetector([flag] { return interfaces(*flag); })));
        // Short intervals keep the tests quick. A countdown from 120 runs out after about 6
        // seconds at 50 ms a tick, so tests that read single countdown values set a slower tick
        // after start().
        screen->setVpnPollInterval(50ms);
        screen->setResendTickInterval(50ms);
        layers->pushPage(screen);
        layers->show();
        return QTest::qWaitForWindowExposed(layers.get());
    }

    // Searches below the screen alone. The device-limit dialog is not inside the screen, so its
    // widgets have to be looked up from the dialog. A wrong name is logged before null goes back,
    // which tells the cause if the caller then fails.
    template<typename T = QWidget>
    T *child(const char *name) const
    {
        T *found = screen->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("no child named %s", name);
        return found;
    }
    QLineEdit *phoneField() const { return child<QLineEdit>("phoneField"); }
    QLineEdit *codeField() const { return child<QLineEdit>("codeField"); }
    QLineEdit *passwordField() const { return child<QLineEdit>("passwordField"); }

    // Insists that a user could press the widget, since a simulated click on a disabled one would
    // be lost without a word. A QVERIFY in a helper leaves just the helper: the test is marked as
    // failed but runs on.
    void click(const char *name) const
    {
        QWidget *w = child(name);
        QVERIFY(w && w->isVisible() && w->isEnabled());
        // A PanelButton can refuse presses by a state of its own, so being enabled is not enough.
        if (auto *button = qobject_cast<PanelButton *>(w))
            QVERIFY(button->isInteractive());
        QTest::mouseClick(w, Qt::LeftButton);
    }

    // Adds to what the field already holds: typing "0912" and later "1234567" gives the full
    // number.
    void typePhone(const QString &phone) const
    {
        phoneField()->setFocus();
        QTest::keyClicks(phoneField(), phone);
    }

    // Matches whole texts, and also finds labels that are hidden at the moment.
    bool hasText(const QString &text) const
    {
        const QList<KitLabel *> labels = screen->findChildren<KitLabel *>();
        return std::any_of(labels.begin(), labels.end(), [&](const KitLabel *l) { return l->text() == text; });
    }

    // Empty means that no snack is up. The snack belongs to the window's layers, so it can be
    // asked for even after the screen is gone.
    QString snackText() const
    {
        const Snackbar *snack = layers ? layers->currentSnack() : nullptr;
        return snack ? snack->text() : QString();
    }

    // Sends a code with the given lifetime and waits for the code step.
    bool reachCodeStep(int ttl = 120)
    {
        // Builds for example {"ok":true,"ttl":3}. This answer stays registered, so a later resend
        // gets the same lifetime; a test wanting another one must register it after this call.
        server.on("POST", "/auth/request-code",
                  ScriptedAnswer::json(200, QByteArray(R"({"ok":true,"ttl":)") + QByteArray::number(ttl) + "}"));
        typePhone(kPhone);
        QTest::mouseClick(child("phoneSubmit"), Qt::LeftButton);
        // Waits for busy to end too, since the caller goes on to type or click at once.
        return QTest::qWaitFor([this] { return screen->codeSent() && !screen->busy(); }, kWaitMs);
    }

    // Signs in by code against an account whose slots are full.
    DeviceLimitDialog *openDeviceDialog(const QByteArray &answer)
    {
        // Registered before the code is typed, because the fifth digit sends the request by itself
        // and no button is pressed.
        server.on("POST", "/auth/verify-code", ScriptedAnswer::json(200, answer));
        if (!reachCodeStep())
            return nullptr;
        codeField()->setFocus();
        QTest::keyClicks(codeField(), QStringLiteral("12345"));
        // Null on a timeout, which callers catch with QVERIFY before using the dialog.
        if (!QTest::qWaitFor([this] { return screen->deviceLimitDialog() != nullptr; }, kWaitMs))
            return nullptr;
        return screen->deviceLimitDialog();
    }

    // A tap on the barrier, well outside the centred dialog.
    void tapBarrier() const
    {
        // The bottom-left corner, 12 px in from both edges. The widget found there must be neither
        // the dialog nor something in it, or the tap would prove nothing about the barrier. The
        // point is then translated into that widget's own coordinates.
        const QPoint at(12, layers->height() - 12);
        QWidget *barrier = layers->childAt(at);
        QVERIFY(barrier);
        QVERIFY(!screen->deviceLimitDialog()->isAncestorOf(barrier) && barrier != screen->deviceLimitDialog());
        QTest::mouseClick(barrier, Qt::LeftButton, {}, barrier->mapFrom(layers.get(), at));
    }

    // Texts come in the order of the rows, so a test can compare them directly with the order of
    // the devices in the answer.
    QList<QString> dialogTexts(const char *name) const
    {
        QList<QString> out;
        for (KitLabel *label : screen->deviceLimitDialog()->findChildren<KitLabel *>(QLatin1String(name)))
            out.append(label->text());
        return out;
    }
};

} // namespace

// Qt Test calls the private slots in the order they are declared, and those ending in _data fill
// the table for the slot they are named after. Nothing is handed from one test to the next except
// the application-wide state that cleanup() resets.
class TestLoginScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void invalidPhoneSendsNothing_data();
    void invalidPhoneSendsNothing();
    void digitFieldsTakeAsciiDigitsOnly_data();
    void digitFieldsTakeAsciiDigitsOnly();
    void doublePressSendsOneCode();
    void codeStepCountsDown();
    void changePhoneRestartsCountdown();
    void fifthDigitSubmits_data();
    void fifthDigitSubmits();
    void failureTexts_data();
    void failureTexts();
    void vpnNoticeFollowsDetector();
    void codeFieldFocusedWhenTheCodeStepReturns();
    void deviceDialogKeepsTheFocus();
    void stepFieldTakesTheFocus_data();
    void stepFieldTakesTheFocus();
    void returnRunsTheStep_data();
    void returnRunsTheStep();
    void failedCodeTakesTheFocusBack_data();
    void failedCodeTakesTheFocusBack();
    void textButtonsAnswerTheKeys_data();
    void textButtonsAnswerTheKeys();
    void everyTabStopShowsItsRing_data();
    void everyTabStopShowsItsRing();
    void backtabGoesRoundTheDialogWithoutItsHost();
    void passwordOfBlanksSignsIn();
    void deviceDialogRows_data();
    void deviceDialogRows();
    void freeDevice_data();
    void freeDevice();
    void tapOutsideReturnsToStep_data();
    void tapOutsideReturnsToStep();
    void passwordToggle();
    void tapOutsideWhileFreeing_data();
    void tapOutsideWhileFreeing();
    void sessionMessageUpdatesInPlace();
    void screenGoneDuringRequest();
    void themeSwitchRecoloursInPlace();
    void hugeErrorTextKeepsTheScreenAnswering_data();
    void hugeErrorTextKeepsTheScreenAnswering();
    void hugeDeviceTextsKeepTheDialogAnswering();
    void renderScreens();
};

void TestLoginScreen::initTestCase()
{
    // Direction and fonts belong to the whole application and are set before the first widget
    // exists, so the layouts are right from the start.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    registerAppFonts();
    testsupport::applyTheme(Brightness::light);
}

// Runs after each row, even a failed one. Tests that switch to dark rely on this and don't switch
// back themselves.
void TestLoginScreen::cleanup()
{
    testsupport::applyTheme(Brightness::light);
}

// Each faulty number breaks one rule at a time: 0912123456 starts correctly but has ten digits,
// and 08121234567 has eleven but the wrong start.
void TestLoginScreen::invalidPhoneSendsNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    QTest::newRow("ten digits") << QStringLiteral("0912123456");
    QTest::newRow("not 09") << QStringLiteral("08121234567");
}

void TestLoginScreen::invalidPhoneSendsNothing()
{
    QFETCH(QString, typed);
    Fixture f;
    QVERIFY(f.start());
    f.typePhone(typed);
    f.click("phoneSubmit");

    QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), kBadPhoneText, kWaitMs);
    // The snack shows that the press was handled. The short wait then gives a request sent by
    // mistake time to arrive before the count.
    QTest::qWait(100);
    QCOMPARE(f.server.requestCount("POST", QStringLiteral("/auth/request-code")), 0);
    QVERIFY(!f.screen->busy());
    QVERIFY(!f.screen->codeSent());
}

// Characters that are not ASCII digits are dropped one by one: "09a1۲2" loses the letter and the
// Persian digit and leaves 0912. In the paste row the blanks must go before the limit of 11
// applies. Cutting first would leave "0912 123 45", which is just nine digits.
void TestLoginScreen::digitFieldsTakeAsciiDigitsOnly_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");

    QTest::newRow("phone: Persian digits typed") << "phoneField" << QStringLiteral("۰۹۱۲") << QString()
                                                  << QString();
    QTest::newRow("phone: mixed typing") << "phoneField" << QStringLiteral("09a1۲2") << QString()
                                         << QStringLiteral("0912");
    QTest::newRow("phone: paste with blanks") << "phoneField" << QString() << QStringLiteral("0912 123 4567")
                                              << QStringLiteral("09121234567");
    QTest::newRow("phone: at most 11") << "phoneField" << QStringLiteral("091212345678") << QString()
                                       << QStringLiteral("09121234567");
    QTest::newRow("code: Persian digits typed") << "codeField" << QStringLiteral("۱۲۳") << QString() << QString();
}

void TestLoginScreen::digitFieldsTakeAsciiDigitsOnly()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);

    Fixture f;
    QVERIFY(f.start());
    // The code field can be used once a code has been sent, so that step is reached first.
    if (field == QLatin1String("codeField"))
        QVERIFY(f.reachCodeStep());
    auto *edit = f.child<QLineEdit>(field.toLatin1().constData());
    edit->setFocus();
    // Key by key with its text, as an input method delivers Persian digits.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    if (!pasted.isEmpty()) {
        // Pasting takes another path into the field than single keys, so both have to apply the
        // same filter.
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(edit->text(), expected);
}

void TestLoginScreen::doublePressSendsOneCode()
{
    Fixture f;
    QVERIFY(f.start());
    ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"ok":true,"ttl":120})");
    // Keeps the first request pending while the second click arrives; with an immediate answer the
    // step might already have changed.
    slow.delayMs = 300;
    f.server.on("POST", "/auth/request-code", slow);
    f.typePhone(kPhone);

    // Plain mouse clicks instead of click(), which would fail the test on the second press if the
    // button refuses it by then.
    QTest::mouseClick(f.child("phoneSubmit"), Qt::LeftButton);
    QTest::mouseClick(f.child("phoneSubmit"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.screen->codeSent(), kWaitMs);
    // The resend button is disabled during the countdown, but a press that
    // lands before the answer must not send either.
    QTest::qWait(400);
    QCOMPARE(f.server.requestCount("POST", QStringLiteral("/auth/request-code")), 1);
    QCOMPARE(f.server.lastRequest().jsonBody().value(QLatin1String("phone")).toString(), kPhone);
}

void TestLoginScreen::codeStepCountsDown()
{
    Fixture f;
    QVERIFY(f.start());
    // Overrides the quick tick from start(). At 300 ms the values 3, 2 and 1 each stand long
    // enough to be read, and it is set before the code step so that the countdown uses it.
    f.screen->setResendTickInterval(300ms);
    QVERIFY(f.reachCodeStep(3));

    QVERIFY(f.child("codeStep")->isVisible());
    QVERIFY(!f.child("phoneStep")->isVisible());
    QVERIFY(f.codeField()->hasFocus());
    QCOMPARE(f.child<KitLabel>("sentToPrefix")->text() + f.child<KitLabel>("sentTo")->text(),
             QStringLiteral("ارسال\u200cشده به ") + kPhone);
    QVERIFY(f.hasText(QStringLiteral("کد ۵ رقمی پیامک\u200cشده را وارد کنید")));

    auto *resend = f.child<QAbstractButton>("resendButton");
    QCOMPARE(resend->text(), QStringLiteral("ارسال مجدد کد تا ۳ ثانیه دیگر"));
    QVERIFY(!resend->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(resend->text(), QStringLiteral("ارسال مجدد کد تا ۲ ثانیه دیگر"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(resend->text(), QStringLiteral("ارسال مجدد کد تا ۱ ثانیه دیگر"), kWaitMs);
    QVERIFY(!resend->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(resend->text(), QStringLiteral("ارسال مجدد کد"), kWaitMs);
    // The button opens at zero, together with the change to the text without seconds.
    QVERIFY(resend->isEnabled());
    QCOMPARE(f.screen->resendSeconds(), 0);

    // Resending keeps the typed code.
    f.codeField()->setFocus();
    QTest::keyClicks(f.codeField(), QStringLiteral("12"));
    QTest::mouseClick(resend, Qt::LeftButton);
    // Two in all: one from reachCodeStep() and one from the resend.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requestCount("POST", QStringLiteral("/auth/request-code")), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!f.screen->busy(), kWaitMs);
    QCOMPARE(f.codeField()->text(), QStringLiteral("12"));
    // The answer from reachCodeStep() still applies, so the countdown starts again at 3. It is
    // read at once, before the next tick can take it to 2.
    QCOMPARE(f.screen->resendSeconds(), 3);
}

// The two lifetimes differ on purpose: 120 for the first code and 60 for the second. Reading 60
// proves that the countdown took the new answer and didn't go on from the old one, and the
// one-second tick leaves time to read it.
void TestLoginScreen::changePhoneRestartsCountdown()
{
    Fixture f;
    QVERIFY(f.start());
    f.screen->setResendTickInterval(1000ms);
    QVERIFY(f.reachCodeStep(120));
    f.codeField()->setFocus();
    QTest::keyClicks(f.codeField(), QStringLiteral("12"));

    f.click("changePhone");
    QVERIFY(!f.screen->codeSent());
    QVERIFY(f.child("phoneStep")->isVisible());
    // The number stays for correcting, so the next press on submit needs no typing.
    QCOMPARE(f.phoneField()->text(), kPhone);
    f.server.on("POST", "/auth/request-code", ScriptedAnswer::json(200, R"({"ok":true,"ttl":60})"));
    f.click("phoneSubmit");
    QTRY_VERIFY_WITH_TIMEOUT(f.screen->codeSent(), kWaitMs);
    QCOMPARE(f.screen->resendSeconds(), 60);
    // A new code makes the typed "12" useless, so it is cleared here, whereas a resend keeps it.
    QCOMPARE(f.codeField()->text(), QString());
    QCOMPARE(f.child<QAbstractButton>("resendButton")->text(), QStringLiteral("ارسال مجدد کد تا ۶۰ ثانیه دیگر"));
}

void TestLoginScreen::fifthDigitSubmits_data()
{
    QTest::addColumn<bool>("paste");
    QTest::newRow("typed") << false;
    QTest::newRow("pasted") << true;
}

void TestLoginScreen::fifthDigitSubmits()
{
    QFETCH(bool, paste);
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.reachCodeStep());

    f.codeField()->setFocus();
    if (paste) {
        // The leading blank makes six characters. It has to be removed before the limit of five
        // applies, or the last digit would be lost and nothing would be sent.
        QGuiApplication::clipboard()->setText(QStringLiteral(" 12345"));
        QTest::keyClick(f.codeField(), Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(f.codeField(), QStringLiteral("1234"));
        // Four digits must not send anything; the wait gives a wrong request time to show up.
        QTest::qWait(100);
        QCOMPARE(f.server.requestCount("POST", QStringLiteral("/auth/verify-code")), 0);
        QTest::keyClicks(f.codeField(), QStringLiteral("5"));
    }

    QTRY_COMPARE_WITH_TIMEOUT(f.auth->status(), AuthStatus::authenticated, kWaitMs);
    const QList<RecordedRequest> requests = f.server.requests();
    // Counts over all requests, because others can follow the sign-in. Exactly one verify shows
    // that the field doesn't submit the same code twice.
    int verifies = 0;
    for (const RecordedRequest &r : requests) {
        if (r.path != QLatin1String("/auth/verify-code"))
            continue;
        ++verifies;
        QCOMPARE(r.jsonBody().value(QLatin1String("code")).toString(), QStringLiteral("12345"));
        QCOMPARE(r.jsonBody().value(QLatin1String("phone")).toString(), kPhone);
    }
    QCOMPARE(verifies, 1);
    // Submitting takes the focus out of the code field; failedCodeTakesTheFocusBack() covers its
    // return after a refusal.
    QVERIFY(!f.codeField()->hasFocus());
}

// An error status with a text shows the server's own words. A 200 that can't be used falls back to
// the screen's text for that step: [1] is not an object, and {"user":{}} carries no token.
void TestLoginScreen::failureTexts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    const QString requestCode = QStringLiteral("/auth/request-code");
    const QString verifyCode = QStringLiteral("/auth/verify-code");
    QTest::newRow("request-code: server text") << requestCode << 429
                                               << QByteArray(R"({"error":"لطفاً کمی صبر کنید"})")
                                               << QStringLiteral("لطفاً کمی صبر کنید");
    QTest::newRow("request-code: wrong shape") << requestCode << 200 << QByteArray("[1]")
                                               << QStringLiteral("خطا در ارسال کد.");
    QTest::newRow("verify-code: server text") << verifyCode << 400 << QByteArray(R"({"error":"کد اشتباه است"})")
                                              << QStringLiteral("کد اشتباه است");
    QTest::newRow("verify-code: wrong shape") << verifyCode << 200 << QByteArray(R"({"user":{}})")
                                              << QStringLiteral("خطا در ورود.");
}

void TestLoginScreen::failureTexts()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    Fixture f;
    QVERIFY(f.start());
    // Can be registered before the code step even for verify-code, because reachCodeStep()
    // replaces the request-code answer alone.
    f.server.on("POST", path, ScriptedAnswer::json(status, body));
    if (path == QLatin1String("/auth/request-code")) {
        f.typePhone(kPhone);
        f.click("phoneSubmit");
    } else {
        QVERIFY(f.reachCodeStep());
        f.codeField()->setFocus();
        QTest::keyClicks(f.codeField(), QStringLiteral("12345"));
    }

    QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), expected, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!f.screen->busy(), kWaitMs);
    // A failure must cost the user neither the typed number nor, by accident, the signed-out
    // state.
    QCOMPARE(f.phoneField()->text(), kPhone);
    QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
}

void TestLoginScreen::vpnNoticeFollowsDetector()
{
    Fixture f;
    *f.vpnOn = true;
    QVERIFY(f.start());
    // The notice takes the place of both steps, so neither may show beneath it.
    QTRY_VERIFY_WITH_TIMEOUT(f.child("vpnNotice")->isVisible(), kWaitMs);
    QVERIFY(!f.child("phoneStep")->isVisible());
    QVERIFY(!f.child("codeStep")->isVisible());

    *f.vpnOn = false;
    // A tighter limit than elsewhere: the screen polls every 50 ms, so it should notice the change
    // well within a second.
    QTRY_VERIFY_WITH_TIMEOUT(f.child("phoneStep")->isVisible(), 1000);
    QVERIFY(!f.child("vpnNotice")->isVisible());

    // A VPN found by the check at the start of send-code stops it.
    f.screen->setVpnPollInterval(60s);
    // Typed while the VPN is still off, because the phone step is hidden once the notice is up.
    f.typePhone(kPhone);
    *f.vpnOn = true;
    f.click("phoneSubmit");
    QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), QStringLiteral("ابتدا VPN را خاموش کن."), kWaitMs);
    QVERIFY(f.child("vpnNotice")->isVisible());
    // The check has to come before the request; a code sent first would show up here as one.
    QCOMPARE(f.server.requestCount("POST", QStringLiteral("/auth/request-code")), 0);
}

// Back from the VPN notice, typing goes into the code again without a click.
void TestLoginScreen::codeFieldFocusedWhenTheCodeStepReturns()
{
    Fixture f;
    QVERIFY(f.start());
    // A widget has the keyboard focus only while its window is active, so the hasFocus() checks
    // would fail before this.
    QVERIFY(QTest::qWaitForWindowActive(f.layers.get()));
    QVERIFY(f.reachCodeStep());
    QVERIFY(f.codeField()->hasFocus());

    *f.vpnOn = true;
    QTRY_VERIFY_WITH_TIMEOUT(f.child("vpnNotice")->isVisible(), kWaitMs);
    QVERIFY(!f.codeField()->hasFocus());
    // Moves the focus to a button of the notice first, so the code field can get it back only if
    // the screen puts it there.
    f.child("vpnRecheck")->setFocus();
    *f.vpnOn = false;
    QTRY_VERIFY_WITH_TIMEOUT(f.child("codeStep")->isVisible(), kWaitMs);
    QVERIFY(f.codeField()->hasFocus());
    QTest::keyClicks(f.codeField(), QStringLiteral("12"));
    QCOMPARE(f.codeField()->text(), QStringLiteral("12"));
}

// Tab inside the device-limit dialog never walks into the sign-in fields under it.
void TestLoginScreen::deviceDialogKeepsTheFocus()
{
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(QTest::qWaitForWindowActive(f.layers.get()));
    DeviceLimitDialog *dialog = f.openDeviceDialog(kTwoDevices);
    QVERIFY(dialog);
    // Holds widgets, not names: the two "freeDevice" buttons share one name and must count as two.
    QSet<QWidget *> seen;
    // Eight steps forward and eight back are more than two full rounds of the three stops in
    // either direction, so a way out at either end would be found.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        for (int i = 0; i < 8; ++i) {
            QWidget *from = QApplication::focusWidget();
            QVERIFY(from);
            QTest::keyClick(from, Qt::Key_Tab, modifiers);
            QWidget *now = QApplication::focusWidget();
            QVERIFY(now);
            QVERIFY2(!f.screen->isAncestorOf(now), qPrintable(now->objectName()));
            // The focus may also rest on the dialog's host, which is allowed here but doesn't
            // count as a stop.
            if (dialog->isAncestorOf(now))
                seen.insert(now);
        }
    }
    // The two "sign out" buttons and cancel take turns.
    QCOMPARE(seen.size(), 3);
    QVERIFY(seen.contains(f.layers->findChild<QWidget *>(QStringLiteral("cancelButton"))));
}

// Typing goes into the step's first field without a click, whichever way the step comes up.
void TestLoginScreen::stepFieldTakesTheFocus_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("the screen shown") << "shown";
    QTest::newRow("back with change number") << "changePhone";
    QTest::newRow("the VPN notice gone") << "vpnGone";
}

// The last keys go to whichever widget holds the focus, not to the phone field by name, so they
// arrive only if the screen has moved the focus itself.
void TestLoginScreen::stepFieldTakesTheFocus()
{
    QFETCH(QString, way);
    Fixture f;
    *f.vpnOn = way == QLatin1String("vpnGone");
    QVERIFY(f.start());
    QVERIFY(QTest::qWaitForWindowActive(f.layers.get()));
    if (way == QLatin1String("changePhone")) {
        QVERIFY(f.reachCodeStep());
        f.click("changePhone");
        // Going back keeps the number, so it is removed for the final comparison to see just the
        // newly typed digits.
        f.phoneField()->clear();
    } else if (way == QLatin1String("vpnGone")) {
        // Waits until the screen has seen the VPN. Turning the flag off earlier could mean that
        // the notice never came up and the row tested a plain start.
        QTRY_VERIFY_WITH_TIMEOUT(f.screen->vpnOn(), kWaitMs);
        *f.vpnOn = false;
        QTRY_VERIFY_WITH_TIMEOUT(!f.screen->vpnOn(), kWaitMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f.phoneField(), kWaitMs);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0912"));
    QCOMPARE(f.phoneField()->text(), QStringLiteral("0912"));
}

// Rows with a snack text expect the input to be refused and no request sent. An empty snack text
// means that the snack is not looked at and one request must go out. Return and the keypad's Enter
// are different keys in Qt, so both appear.
void TestLoginScreen::returnRunsTheStep_data()
{
    QTest::addColumn<QString>("step"); // phone, password, code
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("requests");

    const QString requestCode = QStringLiteral("/auth/request-code");
    QTest::newRow("phone: a short number") << "phone" << QStringLiteral("0912") << int(Qt::Key_Return)
                                           << kBadPhoneText << requestCode << 0;
    QTest::newRow("phone: a number, keypad Enter") << "phone" << kPhone << int(Qt::Key_Enter) << QString()
                                                   << requestCode << 1;
    QTest::newRow("password mode: Return in the phone field") << "password" << kPhone << int(Qt::Key_Return)
                                                              << QString() << "/auth/password-login" << 1;
    QTest::newRow("password mode: a short number") << "password" << QStringLiteral("09") << int(Qt::Key_Return)
                                                   << kBadPhoneText << "/auth/password-login" << 0;
    QTest::newRow("code: a short code") << "code" << QStringLiteral("123") << int(Qt::Key_Return) << kShortCodeText
                                        << "/auth/verify-code" << 0;
    QTest::newRow("code: an empty field, keypad Enter") << "code" << QString() << int(Qt::Key_Enter)
                                                        << kShortCodeText << "/auth/verify-code" << 0;
}

void TestLoginScreen::returnRunsTheStep()
{
    QFETCH(QString, step);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, snack);
    QFETCH(QString, path);
    QFETCH(int, requests);

    Fixture f;
    QVERIFY(f.start());
    QLineEdit *field = f.phoneField();
    if (step == QLatin1String("password")) {
        f.click("modeToggle");
        // Set directly, so the phone number is the one input that varies between the two password
        // rows.
        f.passwordField()->setText(QStringLiteral("pw"));
    } else if (step == QLatin1String("code")) {
        QVERIFY(f.reachCodeStep());
        field = f.codeField();
    }
    field->setFocus();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key(key));

    if (!snack.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), snack, kWaitMs);
    // Holds at once when no request is expected. The count is therefore repeated after a short
    // wait, which catches a late request as well as a second one.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requestCount("POST", path), requests, kWaitMs);
    // Allows for the screen being gone by now, since a row may have signed in.
    QTRY_VERIFY_WITH_TIMEOUT(!f.screen || !f.screen->busy(), kWaitMs);
    QTest::qWait(100);
    QCOMPARE(f.server.requestCount("POST", path), requests);
    // The outcome depends on the step: a short code stays on the code step, a phone number moves
    // on only if it was sent, and password mode ends in a session or not.
    if (step == QLatin1String("code"))
        QVERIFY(f.screen->codeSent());
    else if (step == QLatin1String("phone"))
        QCOMPARE(f.screen->codeSent(), requests == 1);
    else
        QCOMPARE(f.auth->status(), requests == 1 ? AuthStatus::authenticated : AuthStatus::unauthenticated);
}

// The fifth digit took the focus away; after a refused code it comes back,
// once the screen is no longer busy, with the code selected.
void TestLoginScreen::failedCodeTakesTheFocusBack_data()
{
    // An empty entry stands for a single Backspace. Because the refused code is selected, that one
    // key clears all five digits and sends nothing more, while five new digits replace it and
    // trigger a second verify.
    QTest::addColumn<QString>("typed"); // none: Backspace
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("verifies");
    QTest::newRow("the next digits replace it") << QStringLiteral("54321") << QStringLiteral("54321") << 2;
    QTest::newRow("Backspace clears it") << QString() << QString() << 1;
}

void TestLoginScreen::failedCodeTakesTheFocusBack()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(int, verifies);

    Fixture f;
    QVERIFY(f.start());
    QVERIFY(QTest::qWaitForWindowActive(f.layers.get()));
    QVERIFY(f.reachCodeStep());
    ScriptedAnswer refused = ScriptedAnswer::json(400, R"({"error":"کد اشتباه است"})");
    // Long enough to look at the busy screen before the refusal arrives; the two checks after the
    // typing depend on it.
    refused.delayMs = 300;
    f.server.on("POST", "/auth/verify-code", refused);
    QTest::keyClicks(f.codeField(), QStringLiteral("12345"));
    QVERIFY(f.screen->busy());
    QVERIFY(!f.codeField()->hasFocus());

    QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), QStringLiteral("کد اشتباه است"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!f.screen->busy(), kWaitMs);
    // Checked without a further wait: as soon as the screen is no longer busy, the focus must
    // already be back.
    QCOMPARE(QApplication::focusWidget(), f.codeField());
    QCOMPARE(f.codeField()->selectedText(), QStringLiteral("12345"));

    if (typed.isEmpty())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    else
        QTest::keyClicks(QApplication::focusWidget(), typed);
    QCOMPARE(f.codeField()->text(), expected);
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requestCount("POST", QStringLiteral("/auth/verify-code")), verifies, kWaitMs);
    // The second request has to carry the new digits, not the refused ones.
    if (verifies > 1)
        QCOMPARE(f.server.lastRequest().jsonBody().value(QLatin1String("code")).toString(), expected);
}

void TestLoginScreen::textButtonsAnswerTheKeys_data()
{
    focuswalk::addPressKeyRows();
}

// Pressing the same key twice switches password mode on and off again, so the button must keep
// answering after its own text has changed.
void TestLoginScreen::textButtonsAnswerTheKeys()
{
    QFETCH(int, key);
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(QTest::qWaitForWindowActive(f.layers.get()));
    QWidget *toggle = f.child("modeToggle");
    toggle->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toggle, Qt::Key(key));
    QVERIFY(f.screen->passwordMode());
    QTest::keyClick(toggle, Qt::Key(key));
    QVERIFY(!f.screen->passwordMode());
}

namespace {

// One state of the screen a keyboard user walks through, and what the walk meets.
struct WalkCase
{
    // Also used as the name of the test row.
    const char *name;
    // Brings a started fixture into the state; false fails the test before the walk begins.
    std::function<bool(Fixture &)> reach;
    // Object names in the order Tab meets them, beginning after the widget that holds the focus.
    // On the phone step that is the phone field, so the list starts with the submit button and
    // ends with the phone field.
    QStringList stops;
};

// Built once and handed out by reference, so the rows can carry a plain index and look the case up
// again when they run.
const QList<WalkCase> &walkCases()
{
    // A disabled widget is no tab stop, so the resend button is missing while the countdown runs.
    // A lifetime of 0 makes it ready at once and adds it between the submit button and the code
    // field.
    static const QList<WalkCase> cases{
        {"phone step", [](Fixture &) { return true; }, {"phoneSubmit", "modeToggle", "phoneField"}},
        {"password mode",
         [](Fixture &f) {
             f.click("modeToggle");
             // The click may have moved the focus; putting it on the phone field gives the walk a
             // fixed start that matches the list.
             f.phoneField()->setFocus(Qt::OtherFocusReason);
             return f.screen->passwordMode();
         },
         {"passwordField", "phoneSubmit", "modeToggle", "phoneField"}},
        {"code step, counting down", [](Fixture &f) { return f.reachCodeStep(); },
         {"changePhone", "codeSubmit", "codeField"}},
        {"code step, resend ready", [](Fixture &f) { return f.reachCodeStep(0); },
         {"changePhone", "codeSubmit", "resendButton", "codeField"}},
        {"VPN notice",
         [](Fixture &f) {
             *f.vpnOn = true;
             // The flag alone changes nothing until the next poll, so the state is reached when
             // the screen reports it.
             return QTest::qWaitFor([&f] { return f.screen->vpnOn(); }, kWaitMs);
         },
         {"vpnRecheck"}},
        // The dialog's host holds the focus as it opens, and is no stop of the cycle.
        {"device-limit dialog", [](Fixture &f) { return f.openDeviceDialog(kTwoDevices) != nullptr; },
         {"freeDevice", "freeDevice", "cancelButton"}},
    };
    return cases;
}

} // namespace

void TestLoginScreen::everyTabStopShowsItsRing_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < walkCases().size(); ++i)
        QTest::newRow(walkCases().at(i).name) << i;
}

void TestLoginScreen::everyTabStopShowsItsRing()
{
    QFETCH(int, index);
    const WalkCase &c = walkCases().at(index);
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(QTest::qWaitForWindowActive(f.layers.get()));
    QVERIFY(c.reach(f));

    // Walks the whole window rather than the screen, so a stop outside the expected part would
    // appear in the list.
    const QList<focuswalk::TabStop> stops = focuswalk::walkTabChain(f.layers.get());
    QCOMPARE(focuswalk::names(stops), c.stops);
    focuswalk::verifyRings(stops);
}

// Shift+Tab from the host that holds the focus as the dialog opens: the
// dialog's stops backwards, round and round, and never the host again.
void TestLoginScreen::backtabGoesRoundTheDialogWithoutItsHost()
{
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(QTest::qWaitForWindowActive(f.layers.get()));
    DeviceLimitDialog *dialog = f.openDeviceDialog(kTwoDevices);
    QVERIFY(dialog);
    QWidget *host = QApplication::focusWidget();
    // The host contains the dialog and is therefore not one of its stops, which is the starting
    // point this test needs.
    QVERIFY(host && host->isAncestorOf(dialog));

    QStringList seen;
    // Six presses are two full rounds of the three stops. The second round is what shows that the
    // way from the first stop back to the last skips the host.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now && now != host);
        QVERIFY(dialog->isAncestorOf(now));
        seen << focuswalk::stopName(now);
    }
    QCOMPARE(seen, QStringList({"cancelButton", "freeDevice", "freeDevice", "cancelButton", "freeDevice", "freeDevice"}));
}

// Blanks are valid characters in a password, so three of them must count as filled in and be sent
// untrimmed.
void TestLoginScreen::passwordOfBlanksSignsIn()
{
    Fixture f;
    QVERIFY(f.start());
    f.click("modeToggle");
    QVERIFY(f.screen->passwordMode());
    // The two modes share their widgets: the toggle names the mode it leads to, and the submit
    // button changes from sending a code to signing in.
    QCOMPARE(f.child<QAbstractButton>("modeToggle")->text(), QStringLiteral("ورود با کد پیامکی"));
    QCOMPARE(f.child<PanelButton>("phoneSubmit")->label(), QStringLiteral("ورود"));
    QVERIFY(f.passwordField()->isVisible());
    QCOMPARE(f.passwordField()->echoMode(), QLineEdit::Password);

    f.typePhone(kPhone);
    f.passwordField()->setFocus();
    QTest::keyClicks(f.passwordField(), QStringLiteral("   "));
    QTest::keyClick(f.passwordField(), Qt::Key_Return);

    QTRY_COMPARE_WITH_TIMEOUT(f.auth->status(), AuthStatus::authenticated, kWaitMs);
    QCOMPARE(f.server.requestCount("POST", QStringLiteral("/auth/password-login")), 1);
    const QList<RecordedRequest> all = f.server.requests();
    // Looks for the request by path, because others may have followed once the session began.
    for (const RecordedRequest &r : all) {
        if (r.path == QLatin1String("/auth/password-login"))
            QCOMPARE(r.jsonBody().value(QLatin1String("password")).toString(), QStringLiteral("   "));
    }
}

void TestLoginScreen::deviceDialogRows_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("empty");

    QTest::newRow("two devices") << kTwoDevices
                                 << QStringList{QStringLiteral("لپ‌تاپ خانه"), QStringLiteral("گوشی قدیمی")}
                                 << false;
    QTest::newRow("no devices") << QByteArray(R"({"needDeviceSlot":true,"pendingToken":"pend-1","devices":[]})")
                                << QStringList{} << true;
}

void TestLoginScreen::deviceDialogRows()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, labels);
    QFETCH(bool, empty);

    Fixture f;
    QVERIFY(f.start());
    DeviceLimitDialog *dialog = f.openDeviceDialog(answer);
    QVERIFY(dialog);
    // The sign-in is still undecided while the dialog is open, so the screen stays busy under it
    // and is released when the dialog closes.
    QVERIFY(f.screen->busy());
    QCOMPARE(f.dialogTexts("deviceLabel"), labels);
    // The last device has no lastSeen. With an empty list there are no such labels, and last()
    // must not be called on an empty QList.
    if (!labels.isEmpty())
        QCOMPARE(f.dialogTexts("deviceLastSeen").last(), QStringLiteral("آخرین فعالیت: نامشخص"));
    auto *none = dialog->findChild<KitLabel *>(QStringLiteral("noDevices"));
    // The placeholder has to exist exactly when there are no devices.
    QCOMPARE(none != nullptr, empty);
    if (none)
        QCOMPARE(none->text(), QStringLiteral("دستگاهی برای نمایش نیست."));

    // Cancel closes it and gives the code step back, not busy, code as typed.
    QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!f.screen->deviceLimitDialog(), kWaitMs);
    QVERIFY(!f.screen->busy());
    QVERIFY(f.screen->codeSent());
    QCOMPARE(f.codeField()->text(), QStringLiteral("12345"));
}

// An empty error text marks the row that signs in. A 200 without a token counts as a failure too
// and shows the screen's own text, since there is no server text to show.
void TestLoginScreen::freeDevice_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    QTest::newRow("signs in") << 200 << kSessionAnswer << QString();
    QTest::newRow("server text") << 409 << QByteArray(R"({"error":"این دستگاه قبلاً خارج شده"})")
                                 << QStringLiteral("این دستگاه قبلاً خارج شده");
    QTest::newRow("no token in the answer") << 200 << QByteArray(R"({"ok":true})") << kFreeFailedText;
}

void TestLoginScreen::freeDevice()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);

    Fixture f;
    QVERIFY(f.start());
    f.server.on("POST", "/auth/free-device", ScriptedAnswer::json(status, body));
    // A guarded pointer, so the test can see the dialog being deleted after success without
    // touching freed memory.
    QPointer<DeviceLimitDialog> dialog = f.openDeviceDialog(kTwoDevices);
    QVERIFY(dialog);
    const QList<PanelButton *> frees = dialog->findChildren<PanelButton *>(QStringLiteral("freeDevice"));
    QCOMPARE(frees.size(), 2);
    // The second button must free the second device; an off-by-one or a fixed choice would show up
    // as dev-1 below.
    QTest::mouseClick(frees.at(1), Qt::LeftButton);

    if (error.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(f.auth->status(), AuthStatus::authenticated, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, kWaitMs);
        // One more request follows the free once the session exists, so the free is the last but
        // one.
        const RecordedRequest freed = f.server.requests().at(f.server.requests().size() - 2);
        QCOMPARE(freed.path, QStringLiteral("/auth/free-device"));
        // No session exists yet at that moment, so the call is authorised with the pendingToken
        // from the device list.
        QCOMPARE(freed.bearerToken(), QByteArray("pend-1"));
        QCOMPARE(freed.jsonBody().value(QLatin1String("deviceId")).toString(), QStringLiteral("dev-2"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), error, kWaitMs);
        QVERIFY(dialog);
        // After a failure the dialog stays usable for another try, and the screen below remains
        // busy because the sign-in is still open.
        QVERIFY(!dialog->busy());
        QVERIFY(frees.at(0)->isInteractive());
        QVERIFY(f.screen->busy());
        QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
    }
}

void TestLoginScreen::tapOutsideReturnsToStep_data()
{
    QTest::addColumn<bool>("password");
    QTest::newRow("code step") << false;
    QTest::newRow("password mode") << true;
}

void TestLoginScreen::tapOutsideReturnsToStep()
{
    QFETCH(bool, password);
    Fixture f;
    QVERIFY(f.start(kWide));
    if (password) {
        // The password way can meet full device slots as well, so the same device list is sent as
        // the answer to password-login.
        f.server.on("POST", "/auth/password-login", ScriptedAnswer::json(200, kTwoDevices));
        f.click("modeToggle");
        f.typePhone(kPhone);
        f.passwordField()->setFocus();
        QTest::keyClicks(f.passwordField(), QStringLiteral("pw 1"));
        f.click("phoneSubmit");
        QTRY_VERIFY_WITH_TIMEOUT(f.screen->deviceLimitDialog(), kWaitMs);
    } else {
        QVERIFY(f.openDeviceDialog(kTwoDevices));
    }
    QVERIFY(f.screen->busy());
    QPointer<DeviceLimitDialog> dialog = f.screen->deviceLimitDialog();

    f.tapBarrier();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, kWaitMs);
    QVERIFY(!f.screen->busy());
    // Closing the dialog leads back to where the sign-in started. Password mode lives on the phone
    // step, so that step is visible for the password row and hidden for the code row.
    QCOMPARE(f.screen->codeSent(), !password);
    QCOMPARE(f.screen->passwordMode(), password);
    QCOMPARE(f.child("phoneStep")->isVisible(), password);
    QCOMPARE(f.phoneField()->text(), kPhone);
    if (password) {
        QCOMPARE(f.passwordField()->text(), QStringLiteral("pw 1"));
        QVERIFY(f.child<PanelButton>("phoneSubmit")->isInteractive());
    } else {
        QCOMPARE(f.codeField()->text(), QStringLiteral("12345"));
    }
}

void TestLoginScreen::passwordToggle()
{
    Fixture f;
    QVERIFY(f.start());
    f.click("modeToggle");
    QAction *toggle = f.passwordField()->findChild<QAction *>(QStringLiteral("passwordToggle"));
    QVERIFY(toggle);
    // The tip names what the next press does, not the present state, so it changes together with
    // the echo mode.
    QCOMPARE(toggle->toolTip(), QStringLiteral("نمایش رمز"));
    toggle->trigger();
    QCOMPARE(f.passwordField()->echoMode(), QLineEdit::Normal);
    QCOMPARE(toggle->toolTip(), QStringLiteral("پنهان کردن رمز"));

    // Leaving password mode clears the password and hides it again.
    f.passwordField()->setText(QStringLiteral("secret"));
    // The first click leaves password mode and the second returns to it. The field was showing its
    // text before, so both the cleared text and the hidden echo are real changes.
    f.click("modeToggle");
    f.click("modeToggle");
    QCOMPARE(f.passwordField()->text(), QString());
    QVERIFY(!f.screen->showPassword());
    QCOMPARE(f.passwordField()->echoMode(), QLineEdit::Password);
}

void TestLoginScreen::tapOutsideWhileFreeing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("late failure") << 500 << QByteArray(R"({"error":"خطای سرور"})");
    QTest::newRow("late success") << 200 << kSessionAnswer;
}

// While a free is under way cancel is blocked, but a tap on the barrier still closes the dialog.
// The answer then arrives with no dialog left to receive it, and the screen must come through that
// unchanged.
void TestLoginScreen::tapOutsideWhileFreeing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    Fixture f;
    QVERIFY(f.start(kWide));
    ScriptedAnswer slow = ScriptedAnswer::json(status, body);
    // Keeps the request pending during the busy checks and the tap.
    slow.delayMs = 400;
    f.server.on("POST", "/auth/free-device", slow);
    QPointer<DeviceLimitDialog> dialog = f.openDeviceDialog(kTwoDevices);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChildren<PanelButton *>(QStringLiteral("freeDevice")).first(), Qt::LeftButton);
    QVERIFY(dialog->busy());
    QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("busySpinner"))->isVisible());
    QVERIFY(!dialog->findChild<PanelButton *>(QStringLiteral("cancelButton"))->isInteractive());

    f.tapBarrier();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, kWaitMs);
    QVERIFY(!f.screen->deviceLimitDialog());
    QVERIFY(!f.screen->busy());

    QTRY_COMPARE_WITH_TIMEOUT(f.server.requestCount("POST", QStringLiteral("/auth/free-device")), 1, kWaitMs);
    // Outlasts the 400 ms answer, so the checks below see the screen after the late result and not
    // before it.
    QTest::qWait(700);
    QVERIFY(f.screen);
    QVERIFY(!f.screen->busy());
    QVERIFY(f.screen->codeSent());
    // The code step is as the user left it, whether the late answer was a failure or a success.
    QCOMPARE(f.codeField()->text(), QStringLiteral("12345"));
}

// Starts with a stored session so that there is one to end. The message has to appear in the
// existing screen: a rebuilt phone field would lose its text, its focus or the cursor behind the
// fourth digit.
void TestLoginScreen::sessionMessageUpdatesInPlace()
{
    Fixture f;
    QVERIFY(f.start(kNarrow, true));
    auto *notice = f.child("authMessage");
    QVERIFY(!notice->isVisible());
    f.typePhone(QStringLiteral("0912"));
    QVERIFY(f.phoneField()->hasFocus());

    f.auth->handleDeviceAccessEnded();
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), kWaitMs);
    QCOMPARE(f.phoneField()->text(), QStringLiteral("0912"));
    QVERIFY(f.phoneField()->hasFocus());
    QCOMPARE(f.phoneField()->cursorPosition(), 4);
}

void TestLoginScreen::screenGoneDuringRequest()
{
    Fixture f;
    QVERIFY(f.start());
    // An error is used because it would normally bring up a snack, so a handler that still acts
    // after the screen is deleted would be seen.
    ScriptedAnswer slow = ScriptedAnswer::error(500, QStringLiteral("دیر"));
    slow.delayMs = 200;
    f.server.on("POST", "/auth/request-code", slow);
    f.typePhone(kPhone);
    f.click("phoneSubmit");
    QVERIFY(f.screen->busy());
    // Deletes the screen while its request is under way. The layers live on, which keeps the snack
    // check at the end meaningful.
    delete f.screen.data();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requestCount("POST", QStringLiteral("/auth/request-code")), 1, kWaitMs);
    // Longer than the delay of 200 ms, so the answer has come in before the check.
    QTest::qWait(400);
    QCOMPARE(f.snackText(), QString());
}

void TestLoginScreen::themeSwitchRecoloursInPlace()
{
    Fixture f;
    QVERIFY(f.start());
    auto *toggle = f.child<QAbstractButton>("modeToggle");
    const QColor lightAccent = AppPalette::table(Brightness::light).accent;
    const QColor darkAccent = AppPalette::table(Brightness::dark).accent;
    // If both themes had the same accent, the later comparison would pass without any recolouring.
    QVERIFY(lightAccent != darkAccent);
    QCOMPARE(toggle->palette().color(QPalette::ButtonText), lightAccent);
    f.typePhone(QStringLiteral("091"));

    testsupport::applyTheme(Brightness::dark);
    // The button fetched before the switch is asked again, so it has to take the new colour itself
    // rather than be replaced.
    QTRY_COMPARE_WITH_TIMEOUT(toggle->palette().color(QPalette::ButtonText), darkAccent, kWaitMs);
    QCOMPARE(f.phoneField()->text(), QStringLiteral("091"));
    QVERIFY(f.phoneField()->hasFocus());
}

// Not a check: writes every state of the screen to build/screens for a person to look at.
void TestLoginScreen::hugeErrorTextKeepsTheScreenAnswering_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("request-code") << QStringLiteral("/auth/request-code");
    QTest::newRow("verify-code") << QStringLiteral("/auth/verify-code");
}

// A 4xx whose error text is 14 MB: the snack shows the start of it and the
// screen keeps answering.
void TestLoginScreen::hugeErrorTextKeepsTheScreenAnswering()
{
    QFETCH(QString, path);
    const QString huge = testsupport::hugeWords().repeated(14);
    Fixture f;
    QVERIFY(f.start());
    // The code step must be reached with a normal answer before the huge one is tried on the
    // verify call.
    const bool codeStep = path == QLatin1String("/auth/verify-code");
    if (codeStep)
        QVERIFY(f.reachCodeStep());
    f.server.on("POST", path, ScriptedAnswer::error(400, huge));

    // Created after the setup, so the time taken to start the window and session doesn't count as
    // a stall.
    testsupport::StallWatch watch;
    if (codeStep) {
        f.codeField()->setFocus();
        QTest::keyClicks(f.codeField(), QStringLiteral("12345"));
    } else {
        f.typePhone(kPhone);
        f.click("phoneSubmit");
    }
    // The expected text goes through the same cutting function as the one used for shown texts, so
    // the test doesn't depend on where exactly it cuts.
    QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), shownLine(huge), kWaitMs);
    QCOMPARE_LT(watch.longestMsOnceShown(*f.layers), testsupport::StallWatch::kAnswerWithinMs);
    QTRY_VERIFY_WITH_TIMEOUT(!f.screen->busy(), kWaitMs);
}

// Device labels and ids of a megabyte: the rows show the labels cut, a free
// sends the whole id back, and its huge error is cut in the snack.
void TestLoginScreen::hugeDeviceTextsKeepTheDialogAnswering()
{
    // Under the test panel's bound for a request body.
    const QString id = QStringLiteral("dev-") + testsupport::hugeWord().left(200 * 1024);
    // The labels come from two different helpers, hugeWords() and hugeWord(), so the dialog has to
    // cope with both kinds of text at once.
    const QJsonArray devices{
        QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("label"), testsupport::hugeWords()}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("dev-2")},
                    {QStringLiteral("label"), testsupport::hugeWord()}}};
    const QJsonObject answer{{QStringLiteral("needDeviceSlot"), true},
                             {QStringLiteral("pendingToken"), QStringLiteral("pend-1")},
                             {QStringLiteral("devices"), devices}};
    Fixture f;
    QVERIFY(f.start());
    // A refusal keeps the dialog open and sends its text to the snack, which puts a third huge
    // text on the screen.
    f.server.on("POST", "/auth/free-device", ScriptedAnswer::error(409, testsupport::hugeWords()));

    testsupport::StallWatch watch;
    QPointer<DeviceLimitDialog> dialog = f.openDeviceDialog(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    QVERIFY(dialog);
    QCOMPARE(f.dialogTexts("deviceLabel"),
             (QList<QString>{shownLine(testsupport::hugeWords()), shownLine(testsupport::hugeWord())}));
    // The same watch goes on after this, so the second reading also covers the free and its snack.
    QCOMPARE_LT(watch.longestMsOnceShown(*f.layers), testsupport::StallWatch::kAnswerWithinMs);

    QTest::mouseClick(dialog->findChildren<PanelButton *>(QStringLiteral("freeDevice")).at(0), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), shownLine(testsupport::hugeWords()), kWaitMs);
    // The refused free is followed by no other request, so it is the last one. The id must arrive
    // uncut, since the server could not match a shortened one.
    QCOMPARE(f.server.lastRequest().jsonBody().value(QLatin1String("deviceId")).toString(), id);
    QCOMPARE_LT(watch.longestMsOnceShown(*f.layers), testsupport::StallWatch::kAnswerWithinMs);
}

// Two themes, two sizes and nine states make 36 pictures. They are taken in a single test without
// rows, with a new Fixture wherever a state can't be reached from the one before.
void TestLoginScreen::renderScreens()
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {kWide, kNarrow}) {
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            auto save = [&](Fixture &f, const QString &state) {
                // Lets layout and animation settle before the picture. The file name is put
                // together like login-phone-dark-1180.
                QTest::qWait(250);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("login-%1-%2").arg(state, tag)));
            };
            {
                Fixture f;
                // Signed in, so that ending the device's access further down has a session to end
                // and brings up the message.
                QVERIFY(f.start(size, true));
                f.typePhone(QStringLiteral("0912"));
                save(f, QStringLiteral("phone"));
                f.auth->handleDeviceAccessEnded();
                save(f, QStringLiteral("phone-message"));
                f.click("modeToggle");
                // Completes the 0912 typed before to a full number of eleven digits.
                f.typePhone(QStringLiteral("1234567"));
                f.passwordField()->setText(QStringLiteral("secret"));
                save(f, QStringLiteral("password"));
                f.click("modeToggle");
                f.screen->setResendTickInterval(1000ms);
                // This types the number once more, but the field is already full at eleven digits
                // and takes nothing, so the number stays right.
                QVERIFY(f.reachCodeStep());
                QTest::keyClicks(f.codeField(), QStringLiteral("12"));
                save(f, QStringLiteral("code"));
            }
            {
                Fixture f;
                *f.vpnOn = true;
                QVERIFY(f.start(size));
                QTRY_VERIFY(f.screen->vpnOn());
                save(f, QStringLiteral("vpn"));
            }
            {
                Fixture f;
                QVERIFY(f.start(size));
                ScriptedAnswer slow = ScriptedAnswer::json(200, kSessionAnswer);
                // Far longer than the wait before a picture, so the dialog is still busy when it
                // is taken. The fixture then goes away with the request unanswered.
                slow.delayMs = 3000;
                f.server.on("POST", "/auth/free-device", slow);
                DeviceLimitDialog *dialog = f.openDeviceDialog(kTwoDevices);
                QVERIFY(dialog);
                save(f, QStringLiteral("dialog"));
                QTest::mouseClick(dialog->findChildren<PanelButton *>(QStringLiteral("freeDevice")).first(),
                                  Qt::LeftButton);
                save(f, QStringLiteral("dialog-busy"));
            }
            {
                Fixture f;
                QVERIFY(f.start(size));
                QVERIFY(f.openDeviceDialog(R"({"needDeviceSlot":true,"pendingToken":"p","devices":[]})"));
                save(f, QStringLiteral("dialog-empty"));
            }
            {
                Fixture f;
                QVERIFY(f.start(size));
                QVERIFY(f.openDeviceDialog(kLongLabel));
                save(f, QStringLiteral("dialog-long"));
            }
        }
    }
}

// The class is declared in this .cpp file, so its moc output has to be included after it for the
// slots to be found.
QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
