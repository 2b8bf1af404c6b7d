#include "client/core/auth_controller.h"
#include "client/shell/home_gate.h"
#include "client/shell/offline_screen.h"
#include "client/shell/splash_screen.h"
#include "client/ui/kit_label.h"
#include "client/ui/panel_button.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/no_vpn.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <chrono>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::ScriptedAnswer;

// Data columns find their types through QMetaType. The macro specialises a Qt template, so it must
// stay at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(HomeGate::Screen)
Q_DECLARE_METATYPE(AuthStatus)

namespace {

const QByteArray kIncompleteProfile = R"({"phone":"09120000000","profileComplete":false})";
const QByteArray kCompleteProfile = R"({"firstName":"سارا","lastName":"محمدی","profileComplete":true})";
const QString kNetworkTitle = QStringLiteral("اتصال به اینترنت برقرار نیست");
const QString kNetworkText =
    QStringLiteral("اتصال اینترنتت را بررسی کن. اگر VPN روشن است آن را خاموش کن و دوباره تلاش کن.");
// Expected with an empty title, unlike the network text, so the pair of title and text tells the
// two reasons apart.
const QString kStoreText = QStringLiteral("انبار امن رمزهای دستگاه پاسخ نداد. آن را باز کنید و دوباره تلاش کنید.");

// The offline screen's title, or nothing when it is hidden, and its text.
std::pair<QString, QString> offlineTexts(QWidget *screen)
{
    auto *title = screen->findChild<KitLabel *>(QStringLiteral("offlineTitle"));
    auto *text = screen->findChild<KitLabel *>(QStringLiteral("offlineText"));
    // A missing label yields a pair that matches no expected text, so the caller's comparison
    // fails with a readable value instead of following a null pointer.
    if (!title || !text)
        return {QStringLiteral("?"), QStringLiteral("?")};
    // isHidden rather than !isVisible: the tests that call this never show the gate, and a child
    // of an unshown window counts as not visible even when nobody hid it.
    return {title->isHidden() ? QString() : title->text(), text->isHidden() ? QString() : text->text()};
}

// Each builder leaves a named widget behind, so the test sees which screen the gate chose.
HomeGate::Builders namedBuilders()
{
    auto named = [](const char *name) {
        // The lambda keeps only the pointer, which stays valid after namedBuilders returns because
        // the names are string literals.
        return [name](QWidget *parent) {
            auto *w = new QLabel(QString::fromLatin1(name), parent);
            w->setObjectName(QString::fromLatin1(name));
            return w;
        };
    };
    // Filled by position, so the order must match the members of HomeGate::Builders. The three
    // values share one lambda type, so a swapped pair would still compile and show the wrong name.
    return {named("login"), named("profileCompletion"), named("home")};
}

// Focuses its field as it shows, as the sign-in and profile screens do.
class FieldScreen : public QWidget
{
public:
    explicit FieldScreen(QWidget *parent)
        : QWidget(parent)
        , m_field(new QLineEdit(this))
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // In an inactive window this only records the field as the window's focus widget; it gets
        // the keyboard once the window is activated. The last test covers both cases.
        m_field->setFocus(Qt::OtherFocusReason);
    }

private:
    QLineEdit *m_field;
};

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// of the same name. There is no shared setup: tests that need a session build their own fixture.
class TestHomeGate : public QObject
{
    Q_OBJECT

private slots:
    void screenBySessionState_data()
    {
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<int>("profile"); // 0 none, 1 incomplete, 2 complete
        QTest::addColumn<HomeGate::Screen>("screen");
        QTest::newRow("checking") << AuthStatus::unknown << 0 << HomeGate::Screen::splash;
        QTest::newRow("signed in, profile on its way") << AuthStatus::authenticated << 0 << HomeGate::Screen::splash;
        QTest::newRow("profile incomplete") << AuthStatus::authenticated << 1 << HomeGate::Screen::profileCompletion;
        QTest::newRow("profile complete") << AuthStatus::authenticated << 2 << HomeGate::Screen::home;
        // A complete profile is passed on purpose: the signed-out status must win over a profile
        // that is still around.
        QTest::newRow("signed out") << AuthStatus::unauthenticated << 2 << HomeGate::Screen::login;
        QTest::newRow("offline") << AuthStatus::offline << 0 << HomeGate::Screen::offline;
    }

    void screenBySessionState()
    {
        QFETCH(AuthStatus, status);
        QFETCH(int, profile);
        QFETCH(HomeGate::Screen, screen);
        UserProfile p;
        p.profileComplete = profile == 2;
        // Profile 0 passes a null pointer, 1 passes a profile with profileComplete false, and 2
        // one with it true.
        QCOMPARE(HomeGate::screenFor(status, profile ? &p : nullptr), screen);
    }

    void followsTheSessionFromStartToHome()
    {
        ClientFixture f;
        // A start without a token asks this route. An answer lets the session reach login, whereas
        // a dropped connection leads to the offline screen.
        f.server.on("GET", "/products", ScriptedAnswer::json(200, "[]"));
        f.server.on("POST", "/auth/verify-code",
                    ScriptedAnswer::json(200, R"({"accessToken":"t1","user":{"id":1}})"));
        f.server.on("GET", "/profile", ScriptedAnswer::json(200, kIncompleteProfile));
        SessionHooks hooks;
        AuthController auth(*f.api, *f.settings, testsupport::probesWithoutVpn(), hooks);
        HomeGate gate(auth, namedBuilders());
        gate.resize(800, 600);

        // Checked before the event loop has run, so this is the screen the gate starts with.
        QCOMPARE(gate.currentScreen(), HomeGate::Screen::splash);
        QTRY_COMPARE(gate.currentScreen(), HomeGate::Screen::login);
        QPointer<QWidget> login = gate.currentWidget();
        QCOMPARE(login->objectName(), QStringLiteral("login"));
        QCOMPARE(login->geometry(), gate.rect());

        testsupport::await(auth.verifyCode(QStringLiteral("09120000000"), QStringLiteral("12345")));
        QTRY_COMPARE(gate.currentScreen(), HomeGate::Screen::profileCompletion);
        // QPointer turns null when the widget is deleted. Waiting for that allows the gate to
        // delete the old screen some time after the swap.
        QTRY_VERIFY(!login);

        // A notification that keeps the screen keeps the widget, and whatever was typed in it.
        QPointer<QWidget> completion = gate.currentWidget();
        testsupport::await(auth.refreshProfile());
        QCOMPARE(gate.currentWidget(), completion.data());

        // Scripting the same route again replaces its answer, so the next refresh moves the
        // session on.
        f.server.on("GET", "/profile", ScriptedAnswer::json(200, kCompleteProfile));
        testsupport::await(auth.refreshProfile());
        QCOMPARE(gate.currentScreen(), HomeGate::Screen::home);
    }

    void splashSaysItIsPreparingWhileTheProfileIsMissing()
    {
        ClientFixture f(QStringLiteral("t1"));
        f.server.on("GET", "/me/heartbeat", ScriptedAnswer::json(200, R"({"ok":true})"));
        f.server.on("GET", "/profile", ScriptedAnswer::json(500, "{}"));
        SessionHooks hooks;
        AuthController auth(*f.api, *f.settings, testsupport::probesWithoutVpn(), hooks);
        // After the failed fetch the next try is a minute away, so the profile stays missing while
        // the test looks at the splash.
        auth.setProfileRetryDelays({std::chrono::seconds(60)});
        HomeGate gate(auth, namedBuilders());

        auto *splash = qobject_cast<SplashScreen *>(gate.currentWidget());
        QVERIFY(splash);
        QCOMPARE(splash->status(), std::nullopt);
        QTRY_COMPARE(auth.status(), AuthStatus::authenticated);
        // Makes sure the profile was really requested before the splash text is judged.
        QTRY_VERIFY(f.server.requestCount(QStringLiteral("/profile")) >= 1);
        QCOMPARE(gate.currentWidget(), splash);
        QCOMPARE(splash->status(), std::optional(QStringLiteral("در حال آماده\u200cسازی…")));
    }

    void offlineRetryReachesSignIn()
    {
        ClientFixture f;
        f.server.on("GET", "/products", ScriptedAnswer::dropped());
        SessionHooks hooks;
        AuthController auth(*f.api, *f.settings, testsupport::probesWithoutVpn(), hooks);
        HomeGate gate(auth, namedBuilders());
        QTRY_COMPARE(gate.currentScreen(), HomeGate::Screen::offline);
        QVERIFY(qobject_cast<OfflineScreen *>(gate.currentWidget()));

        f.server.on("GET", "/products", ScriptedAnswer::json(200, "[]"));
        testsupport::await(auth.recheck());
        QCOMPARE(gate.currentScreen(), HomeGate::Screen::login);
    }

    void offlineScreenSaysWhy_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("unreadableKey");
        QTest::addColumn<bool>("storeText");

        QTest::newRow("token unreadable") << true << SettingsKeys::accessToken << true;
        // The dropped routes would give the network text, so seeing the store text proves that the
        // failed read decided the reason.
        QTest::newRow("probe headers unreadable") << false << SettingsKeys::installId << true;
        QTest::newRow("probe dropped") << false << QString() << false;
        QTest::newRow("heartbeat dropped") << true << QString() << false;
    }

    void offlineScreenSaysWhy()
    {
        QFETCH(bool, withToken);
        QFETCH(QString, unreadableKey);
        QFETCH(bool, storeText);

        ClientFixture f(withToken ? std::optional(QStringLiteral("t1")) : std::nullopt);
        f.server.on("GET", "/products", ScriptedAnswer::dropped());
        f.server.on("GET", "/me/heartbeat", ScriptedAnswer::dropped());
        // Set before the controller exists, so its first check already meets the failing read. An
        // empty key means all reads work.
        if (!unreadableKey.isEmpty())
            f.memory->failRead.insert(unreadableKey);
        SessionHooks hooks;
        AuthController auth(*f.api, *f.settings, testsupport::probesWithoutVpn(), hooks);
        HomeGate gate(auth, namedBuilders());
        QTRY_COMPARE(gate.currentScreen(), HomeGate::Screen::offline);

        const auto expected = storeText ? std::pair(QString(), kStoreText) : std::pair(kNetworkTitle, kNetworkText);
        QCOMPARE(offlineTexts(gate.currentWidget()), expected);
    }

    // The same screen stays through a retry and takes the new check's reason.
    void offlineTextFollowsTheRetry()
    {
        ClientFixture f;
        // There is no token here, yet a failed read must not pass for a missing one: the gate has
        // to go offline with the store text, not to login.
        f.memory->failRead.insert(SettingsKeys::accessToken);
        SessionHooks hooks;
        AuthController auth(*f.api, *f.settings, testsupport::probesWithoutVpn(), hooks);
        HomeGate gate(auth, namedBuilders());
        QTRY_COMPARE(gate.currentScreen(), HomeGate::Screen::offline);
        QPointer<QWidget> offline = gate.currentWidget();
        QCOMPARE(offlineTexts(offline), std::pair(QString(), kStoreText));

        // Now the read works and finds no token, so the recheck goes on to the dropped route and
        // the reason becomes the network.
        f.memory->failRead.clear();
        f.server.on("GET", "/products", ScriptedAnswer::dropped());
        testsupport::await(auth.recheck());
        QCOMPARE(gate.currentWidget(), offline.data());
        QCOMPARE(offlineTexts(offline), std::pair(kNetworkTitle, kNetworkText));
    }

    void splashOffersSignOutOnceRetriesSlow()
    {
        using namespace std::chrono_literals;
        ClientFixture f(QStringLiteral("t1"));
        f.server.on("GET", "/me/heartbeat", ScriptedAnswer::json(200, R"({"ok":true})"));
        // The JSON is cut short, so the status is 200 but no profile can be read from it and the
        // retries continue.
        f.server.on("GET", "/profile", ScriptedAnswer::json(200, R"({"firstName":)"));
        f.server.on("POST", "/auth/logout", ScriptedAnswer::json(200, "{}"));
        SessionHooks hooks;
        AuthController auth(*f.api, *f.settings, testsupport::probesWithoutVpn(), hooks);
        auth.setProfileRetryDelays({150ms, 50ms});
        HomeGate gate(auth, namedBuilders());
        gate.resize(420, 760);
        gate.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gate));
        auto *splash = qobject_cast<SplashScreen *>(gate.currentWidget());
        QVERIFY(splash);
        PanelButton *signOut = splash->signOutButton();
        QVERIFY(signOut);
        QCOMPARE(signOut->label(), QStringLiteral("خروج از حساب"));

        // (button shown, profile requests so far) at every notice, after the gate has taken it.
        QList<std::pair<bool, int>> notices;
        // Slots run in the order they were connected, so this one, connected after the gate was
        // built, sees the button as the gate left it.
        const QMetaObject::Connection noticing = connect(&auth, &AuthController::changed, &gate, [&] {
            notices.append({!signOut->isHidden(), f.server.requestCount("GET", QStringLiteral("/profile"))});
        });
        QTRY_VERIFY(!signOut->isHidden());
        QCOMPARE(gate.currentWidget(), splash);
        QCOMPARE(splash->status(), std::optional(QStringLiteral("در حال آماده\u200cسازی…")));
        // Hidden through the first fetch; shown once its one retry set the longest wait.
        QVERIFY(!notices.isEmpty());
        // Checks both directions: hidden with 1 request and shown with 2 pass, while shown with 1
        // or hidden with 2 fail.
        for (const auto &[shown, requests] : notices)
            QCOMPARE(shown, requests >= 2);

        // The retries go on beside it.
        const int shownAt = f.server.requestCount("GET", QStringLiteral("/profile"));
        // shownAt is at least 2, so this waits for a fourth request or later. The first fetch and
        // the two listed delays account for three, so retries must go on past the end of the list.
        QTRY_VERIFY(f.server.requestCount("GET", QStringLiteral("/profile")) >= shownAt + 2);
        QCOMPARE(gate.currentWidget(), splash);
        QVERIFY(!signOut->isHidden());

        // The sign-out takes the splash, and the button with it, away.
        disconnect(noticing);
        // The watcher reads signOut, so it has to be disconnected before this click; a notice
        // after the splash is deleted would follow a dangling pointer.
        QTest::mouseClick(signOut, Qt::LeftButton, {}, signOut->rect().center());
        QTRY_COMPARE(gate.currentScreen(), HomeGate::Screen::login);
        QCOMPARE(auth.status(), AuthStatus::unauthenticated);
        QCOMPARE(f.server.requestCount("POST", QStringLiteral("/auth/logout")), 1);
        QVERIFY(!f.memory->values.contains(SettingsKeys::accessToken));
    }

    // The sign-in screen comes after the splash and focuses its field as it
    // shows: typing must reach that field, whether the window was already
    // active or the window manager activates it afterwards.
    void aNewScreenKeepsTheFieldItFocuses_data()
    {
        QTest::addColumn<bool>("activeBefore");
        QTest::newRow("window active before") << true;
        QTest::newRow("window activated after") << false;
    }

    void aNewScreenKeepsTheFieldItFocuses()
    {
        QFETCH(bool, activeBefore);
        ClientFixture f;
        SessionHooks hooks;
        AuthController auth(*f.api, *f.settings, testsupport::probesWithoutVpn(), hooks);
        HomeGate::Builders builders = namedBuilders();
        builders.login = [](QWidget *parent) -> QWidget * { return new FieldScreen(parent); };
        HomeGate gate(auth, builders);
        gate.resize(800, 600);
        QWidget elsewhere;
        elsewhere.resize(200, 200);
        gate.show();
        if (activeBefore) {
            QVERIFY(QTest::qWaitForWindowActive(&gate));
        } else {
            // A second window takes the activation, so the login screen appears while the gate is
            // shown but inactive.
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        }
        // The waits above run the event loop. The splash must still be up here, or login would
        // have appeared before the activation state was settled.
        QCOMPARE(gate.currentScreen(), HomeGate::Screen::splash);

        QTRY_COMPARE(gate.currentScreen(), HomeGate::Screen::login);
        if (!activeBefore) {
            gate.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&gate));
        }
        auto *field = gate.currentWidget()->findChild<QLineEdit *>();
        QVERIFY(field);
        QCOMPARE(QApplication::focusWidget(), field);
        // Keys go to whichever widget has the focus, not straight to the field, so focus left
        // elsewhere would show up as missing text.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0912"));
        QCOMPARE(field->text(), QStringLiteral("0912"));
    }
};

// Creates the QApplication that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestHomeGate)
#include "tst_home_gate.moc"
