/*
 * Drives the profile form with widget events against a scripted panel server, then checks what the
 * user sees and which requests arrived. Apart from the chooser test, which shows its widget alone,
 * the tests build a Fixture and must see start() succeed before they look up fields or buttons.
 * Input goes through fill(), type() and click(); results are read from the widgets, the
 * AuthController and the server's request counts. Answers arrive through the event loop, so
 * expected changes are polled with a time limit, while requests that must not happen get a fixed
 * wait before the count is compared.
 */
#include "client/core/api_client.h"
#include "client/core/auth_controller.h"
#include "client/signin/messenger_chooser.h"
#include "client/signin/profile_completion_screen.h"
#include "client/core/settings_store.h"
#include "client/ui/app_fonts.h"
#include "client/ui/app_palette.h"
#include "client/ui/field_label.h"
#include "client/ui/kit_label.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"
#include "client/ui/window_layers.h"
#include "tests/support/client_fixture.h"
#include "tests/support/huge_texts.h"
#include "tests/support/no_vpn.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"
#include "tests/support/ui_test_setup.h"
#include "tests/ui/focus_walk.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace tarovel;
using namespace std::chrono_literals;
using testsupport::ScriptedAnswer;

namespace {

// The names and the contact are absent here, not empty strings. start() needs a profile to have
// been read, not a complete one, so this answer is enough to open the screen.
const QByteArray kIncompleteProfile = R"({"phone":"09120000000","createdAt":"2024-03-01T10:00:00+03:30","profileComplete":false})";
const QByteArray kCompleteProfile =
    R"({"firstName":"سارا","lastName":"رضایی","phone":"09120000000","contactType":"bale","contactId":"@sara","createdAt":"2024-03-01T10:00:00+03:30","profileComplete":true})";
// Upper limit in milliseconds for polled conditions. A condition that holds ends its wait early,
// so the full five seconds pass just when a check is about to fail.
constexpr int kWaitMs = 5000;

// A signed-in session with an incomplete profile and the screen on top of it,
// inside window layers so its snack bars have somewhere to go.
struct Fixture : testsupport::ClientFixture
{
    SessionHooks hooks;
    // Declared before window and therefore destroyed after it: the screen shown there is built on
    // a reference to this controller.
    std::unique_ptr<AuthController> auth;
    std::unique_ptr<WindowLayers> window;
    // Becomes null by itself when the screen is deleted, which signOutDuringSaveDropsResult waits
    // for.
    QPointer<ProfileCompletionScreen> screen;

    Fixture()
        : ClientFixture(QStringLiteral("tok-1"))
    {
        // Both hooks finish at once, so a sign-out in these tests has no proxy or web view work to
        // wait for.
        hooks.disconnectProxyWithReset = [] {};
        hooks.clearWebViewCookies = []() -> QCoro::Task<> { co_return; };
        // Registered before start() creates the controller, so its first requests already find
        // answers. A test replaces one by registering the same method and path again, before or
        // after start().
        server.on("GET", "/me/heartbeat", ScriptedAnswer::json(200, R"({"ok":true})"));
        server.on("GET", "/products", ScriptedAnswer::json(200, "[]"));
        server.on("GET", "/profile", ScriptedAnswer::json(200, kIncompleteProfile));
        server.on("PATCH", "/profile", ScriptedAnswer::json(200, R"({"ok":true})"));
        server.on("POST", "/auth/logout", ScriptedAnswer::json(200, "{}"));
    }

    // Brings the session up first and the screen second. On a timeout it returns false with window
    // and screen still null, so callers stop on the result before touching either.
    bool start(QSize size = {420, 760})
    {
        auth = std::make_unique<AuthController>(*api, *settings, testsupport::probesWithoutVpn(),
                                                hooks);
        // Being authenticated is not enough: the profile must have been read too, since the screen
        // is meant to sit on a session that already has one.
        if (!QTest::qWaitFor([this] { return auth->status() == AuthStatus::authenticated && auth->profile(); },
                             kWaitMs))
            return false;
        window = std::make_unique<WindowLayers>();
        window->resize(size);
        screen = new ProfileCompletionScreen(*auth, *api);
        window->pushPage(screen);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    template<typename T>
    T *find(const QString &name) const
    {
        // Searches all descendants by type and object name and gives null when none matches, so
        // the names used in the tests must stay equal to those the widgets carry. The screen must
        // exist, so start() comes first.
        return screen->findChild<T *>(name);
    }
    QLineEdit *field(const char *name) const { return find<QLineEdit>(QString::fromLatin1(name)); }
    KitLabel *error(const char *name) const { return find<KitLabel>(QString::fromLatin1(name)); }
    PanelButton *button(const char *name) const { return find<PanelButton>(QString::fromLatin1(name)); }
    QAbstractButton *option(const QString &value) const
    {
        // The object name is the messenger's value behind a prefix: "bale" is looked up as
        // "option-bale", the same name the tab order test expects.
        return find<QAbstractButton>(QStringLiteral("option-") + value);
    }

    // These counts run from the creation of the fixture and include the requests made during
    // start(). A test interested in later reads takes a starting count and compares against it.
    int patches() const { return server.requestCount("PATCH", "/profile"); }
    int profileReads() const { return server.requestCount("GET", "/profile"); }
};

// Persian does not pass through keyClicks (Latin-1 only).
void type(QLineEdit *field, const QString &text)
{
    // The whole string travels as the text of one key click without a real key code, and the line
    // edit inserts it at the cursor. It adds to existing text instead of replacing it, and an
    // empty string inserts nothing.
    field->setFocus();
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text, Qt::NoModifier);
}

void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void fill(const Fixture &f, const QString &first, const QString &last, const QString &id)
{
    // Leaves the messenger choice alone, so a form filled this way is saved for Telegram unless
    // the test also clicks an option. The focus ends in the contact field.
    type(f.field("firstNameField"), first);
    type(f.field("lastNameField"), last);
    type(f.field("contactIdField"), id);
}

QString shownError(KitLabel *label)
{
    // A hidden label counts as no error whatever text it still holds, so comparing with an empty
    // string checks that nothing is shown.
    return label->isVisible() ? label->text() : QString();
}

} // namespace

// Qt Test calls the slots in declared order and runs a test once for every row of its _data slot.
// The object has no fields; what the tests share is the application and its theme, so a Fixture
// has to be set up anew in each run.
class TestProfileCompletionScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void blankFieldsAreNotSent_data();
    void blankFieldsAreNotSent();
    void bodyIsTrimmedInKeyOrder();
    void messengerSwitchRelabelsAndKeepsId();
    void tapOnSelectedOptionFiresAgain();
    void saveReloadsProfile_data();
    void saveReloadsProfile();
    void secondSaveWhileBusyIsIgnored();
    void failedSaveShowsServerMessage();
    void hugeErrorTextKeepsTheScreenAnswering();
    void signOutDuringSaveDropsResult();
    void firstFieldTakesTheFocus();
    void messengerOptionsAnswerTheKeys_data();
    void messengerOptionsAnswerTheKeys();
    void editingHidesOnlyThatMessage_data();
    void editingHidesOnlyThatMessage();
    void everyTabStopShowsItsRing_data();
    void everyTabStopShowsItsRing();
    void renderScreens();
};

void TestProfileCompletionScreen::initTestCase()
{
    testsupport::setUpPersianApplication();
}

// Runs after every test and every data row, including one that a failed check ended early. A test
// may therefore apply a theme without putting the old one back.
void TestProfileCompletionScreen::cleanup()
{
    testsupport::resetTheme();
}

void TestProfileCompletionScreen::blankFieldsAreNotSent_data()
{
    // The first three columns are typed into the form, the last three are the messages expected
    // after the save. An empty expected message means that the label must stay hidden.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("firstError");
    QTest::addColumn<QString>("lastError");
    QTest::addColumn<QString>("idError");

    const QString noFirst = QStringLiteral("نام را وارد کنید");
    const QString noLast = QStringLiteral("نام خانوادگی را وارد کنید");
    const QString noId = QStringLiteral("آیدی را وارد کنید");
    QTest::newRow("all empty") << "" << "" << "" << noFirst << noLast << noId;
    QTest::newRow("blanks only in the last name") << "سارا" << "   " << "@sara" << "" << noLast << "";
    // A no-break space has to count as blank too. A check that looked for ordinary spaces alone
    // would take this name as filled in and send it.
    QTest::newRow("spaces and a no-break space as a first name") << " \u00a0 " << "رضایی" << "@sara" << noFirst << "" << "";
    QTest::newRow("id missing") << "سارا" << "رضایی" << " " << "" << "" << noId;
}

void TestProfileCompletionScreen::blankFieldsAreNotSent()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, id);
    QFETCH(QString, firstError);
    QFETCH(QString, lastError);
    QFETCH(QString, idError);

    Fixture f;
    QVERIFY(f.start());
    // Nothing is checked while typing.
    fill(f, first, last, id);
    QCOMPARE(shownError(f.error("lastNameError")), QString());

    click(f.button("saveButton"));
    // Read directly after the click with no wait, so the form must be checked within the click
    // itself. All three messages are compared, which shows that one bad field does not stop the
    // others from being checked.
    QCOMPARE(shownError(f.error("firstNameError")), firstError);
    QCOMPARE(shownError(f.error("lastNameError")), lastError);
    QCOMPARE(shownError(f.error("contactIdError")), idError);
    // The dynamic "error" property marks the field itself and must agree with its message: set
    // when there is one, unset when there is none.
    QCOMPARE(f.field("lastNameField")->property("error").toBool(), !lastError.isEmpty());
    QVERIFY(!f.screen->isBusy());
    // Gives a request sent by mistake time to reach the server; without the wait a count of zero
    // would prove little.
    QTest::qWait(100);
    QCOMPARE(f.patches(), 0);
}

void TestProfileCompletionScreen::bodyIsTrimmedInKeyOrder()
{
    Fixture f;
    QVERIFY(f.start());
    fill(f, QStringLiteral("  سارا "), QStringLiteral("\u00a0رضایی  "), QStringLiteral(" @sara_r "));
    click(f.option(ProfileCompletionScreen::bale));
    click(f.button("saveButton"));
    // The request is counted on arrival, before the answer has been handled, so the end of the
    // busy state is awaited separately.
    QVERIFY(QTest::qWaitFor([&] { return f.patches() == 1; }, kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!f.screen->isBusy(), kWaitMs);

    // The server has also recorded the reads from start(), so the list is searched for the PATCH.
    // Should none be found, the empty record makes the body comparison fail.
    const auto patch = [&] {
        for (const auto &r : f.server.requests()) {
            if (r.method == "PATCH")
                return r;
        }
        return testsupport::RecordedRequest{};
    }();
    // Compares the text of the body, not parsed JSON, so key order, spacing and extra keys all
    // matter. The typed " @sara_r " must arrive as "@sara_r", and the no-break space before the
    // last name must be gone as well.
    QCOMPARE(QString::fromUtf8(patch.body),
             QStringLiteral(R"({"firstName":"سارا","lastName":"رضایی","contactType":"bale","contactId":"@sara_r"})"));
    // The leading "@" is the user's: neither required nor removed, and no
    // earlier errors linger on a valid form.
    QVERIFY(!f.error("firstNameError")->isVisible());
}

void TestProfileCompletionScreen::messengerSwitchRelabelsAndKeepsId()
{
    Fixture f;
    QVERIFY(f.start());
    auto *label = f.find<FieldLabel>(QStringLiteral("contactLabel"));
    QLineEdit *id = f.field("contactIdField");
    QCOMPARE(label->text(), QStringLiteral("آیدی تلگرام"));
    QCOMPARE(f.screen->contactType(), ProfileCompletionScreen::telegram);
    QCOMPARE(id->placeholderText(), QStringLiteral("@username"));
    // The id is written in Latin letters, so its field runs left to right although its label is
    // Persian.
    QCOMPARE(id->layoutDirection(), Qt::LeftToRight);
    // Typed before the first switch, so the later comparisons show that changing the messenger
    // twice leaves the id untouched.
    type(id, QStringLiteral("@sara"));

    click(f.option(ProfileCompletionScreen::bale));
    QCOMPARE(f.screen->contactType(), ProfileCompletionScreen::bale);
    QCOMPARE(label->text(), QStringLiteral("آیدی بله"));
    QCOMPARE(id->text(), QStringLiteral("@sara"));
    QVERIFY(f.option(ProfileCompletionScreen::bale)->isChecked());
    QVERIFY(!f.option(ProfileCompletionScreen::telegram)->isChecked());

    click(f.option(ProfileCompletionScreen::telegram));
    QCOMPARE(label->text(), QStringLiteral("آیدی تلگرام"));
    QCOMPARE(id->text(), QStringLiteral("@sara"));
}

void TestProfileCompletionScreen::tapOnSelectedOptionFiresAgain()
{
    // The callback records the value and does nothing else. No one tells the chooser to move its
    // selection, which is what lets the checks below tell a tap from a selection.
    QStringList chosen;
    MessengerChooser chooser(MessengerChooser::messengerOptions(), QStringLiteral("telegram"),
                             [&chosen](const QString &value) { chosen.append(value); });
    chooser.resize(400, chooser.sizeHint().height());
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QCOMPARE(chooser.optionCount(), 2);
    QAbstractButton *telegram = chooser.optionButton(0);
    QAbstractButton *bale = chooser.optionButton(1);
    QCOMPARE(telegram->text(), QStringLiteral("تلگرام"));
    QCOMPARE(bale->text(), QStringLiteral("بله"));
    // The first option stands at the reading start, the right in this layout.
    QVERIFY(telegram->geometry().left() > bale->geometry().left());
    QCOMPARE(telegram->height(), 40);
    // The options share the width equally; one pixel of difference is allowed because the space to
    // divide may be odd.
    QVERIFY(std::abs(telegram->width() - bale->width()) <= 1);

    // Telegram is selected from the start, so both taps land on the selected option, and each must
    // still be reported.
    click(telegram);
    click(telegram);
    QCOMPARE(chosen, QStringList({QStringLiteral("telegram"), QStringLiteral("telegram")}));
    // The chooser shows what its owner selects, not what was tapped.
    click(bale);
    QCOMPARE(chosen.last(), QStringLiteral("bale"));
    QVERIFY(telegram->isChecked());
    QVERIFY(!bale->isChecked());

    // Each option is a button carrying its selected state.
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(telegram);
    QVERIFY(a11y);
    QCOMPARE(a11y->role(), QAccessible::Button);
    // The role stays that of a plain button, so the selection reaches assistive tools through the
    // checkable and checked states. The tap on the second option must not have changed them.
    QVERIFY(a11y->state().checkable);
    QVERIFY(a11y->state().checked);
    QVERIFY(!QAccessible::queryAccessibleInterface(bale)->state().checked);
}

void TestProfileCompletionScreen::saveReloadsProfile_data()
{
    QTest::addColumn<bool>("serverCompletes");
    QTest::newRow("complete after the save") << true;
    QTest::newRow("still incomplete") << false;
}

void TestProfileCompletionScreen::saveReloadsProfile()
{
    QFETCH(bool, serverCompletes);
    Fixture f;
    QVERIFY(f.start());
    // The profile read after the PATCH sees what the PATCH stored.
    bool patched = false;
    // Both handlers replace the fixture's fixed answers after start(), so the first read has
    // already seen the incomplete profile. In the "still incomplete" row the read after the PATCH
    // returns the same incomplete profile again.
    f.server.onHandler("PATCH", "/profile", [&patched](const testsupport::RecordedRequest &) {
        patched = true;
        return ScriptedAnswer::json(200, R"({"ok":true})");
    });
    f.server.onHandler("GET", "/profile", [&patched, serverCompletes](const testsupport::RecordedRequest &) {
        return ScriptedAnswer::json(200, patched && serverCompletes ? kCompleteProfile : kIncompleteProfile);
    });
    // Taken after start(), so the difference of one below is the reload that follows the save.
    const int readsBefore = f.profileReads();
    fill(f, QStringLiteral("سارا"), QStringLiteral("رضایی"), QStringLiteral("@sara"));
    click(f.button("saveButton"));
    // Checked without returning to the event loop: the screen must be busy before any answer can
    // have come in.
    QVERIFY(f.screen->isBusy());
    QVERIFY(f.button("saveButton")->isLoading());

    // Busy covers the PATCH and the profile read behind it, so once it ends both counts and the
    // controller's profile can be compared without another wait.
    QTRY_VERIFY_WITH_TIMEOUT(!f.screen->isBusy(), kWaitMs);
    QCOMPARE(f.patches(), 1);
    QCOMPARE(f.profileReads(), readsBefore + 1);
    QCOMPARE(f.auth->profile()->profileComplete, serverCompletes);
    QVERIFY(!f.button("saveButton")->isLoading());
    // Staying on the screen keeps the form as typed.
    QCOMPARE(f.field("firstNameField")->text(), QStringLiteral("سارا"));
    QCOMPARE(f.field("contactIdField")->text(), QStringLiteral("@sara"));
}

void TestProfileCompletionScreen::secondSaveWhileBusyIsIgnored()
{
    Fixture f;
    // The 300 ms delay keeps the first save in flight while the second click and the Return key
    // arrive. The lambda is called on the spot, just to set the delay on the answer before it is
    // registered.
    f.server.on("PATCH", "/profile", [] {
        ScriptedAnswer a = ScriptedAnswer::json(200, R"({"ok":true})");
        a.delayMs = 300;
        return a;
    }());
    QVERIFY(f.start());
    fill(f, QStringLiteral("سارا"), QStringLiteral("رضایی"), QStringLiteral("@sara"));
    click(f.button("saveButton"));
    click(f.button("saveButton"));
    // Return in the last field is tried as well as the button, since neither may start another
    // save while one is running.
    QTest::keyClick(f.field("contactIdField"), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!f.screen->isBusy(), kWaitMs);
    QCOMPARE(f.patches(), 1);
}

void TestProfileCompletionScreen::failedSaveShowsServerMessage()
{
    Fixture f;
    QVERIFY(f.start());
    const QString message = QStringLiteral("آیدی واردشده معتبر نیست");
    f.server.on("PATCH", "/profile", ScriptedAnswer::error(422, message));
    fill(f, QStringLiteral("سارا"), QStringLiteral("رضایی"), QStringLiteral("@sara"));
    // Moves away from the preselected Telegram, so a form reset by the failure would show up in
    // the contact type below.
    click(f.option(ProfileCompletionScreen::bale));
    const int readsBefore = f.profileReads();
    click(f.button("saveButton"));

    QTRY_VERIFY_WITH_TIMEOUT(f.window->currentSnack(), kWaitMs);
    QCOMPARE(f.window->currentSnack()->text(), message);
    QVERIFY(!f.screen->isBusy());
    // A refused save changed nothing on the server, so the profile must not be read again.
    QCOMPARE(f.profileReads(), readsBefore);
    // Everything stays for another try.
    QCOMPARE(f.screen->contactType(), ProfileCompletionScreen::bale);
    QCOMPARE(f.field("lastNameField")->text(), QStringLiteral("رضایی"));
    QVERIFY(f.button("saveButton")->isInteractive());
}

void TestProfileCompletionScreen::hugeErrorTextKeepsTheScreenAnswering()
{
    Fixture f;
    QVERIFY(f.start());
    const QString huge = testsupport::hugeWords().repeated(14);
    f.server.on("PATCH", "/profile", ScriptedAnswer::error(422, huge));
    fill(f, QStringLiteral("سارا"), QStringLiteral("رضایی"), QStringLiteral("@sara"));

    // Started right before the click, so the measured time includes receiving the long answer and
    // laying out the snack bar.
    testsupport::StallWatch watch;
    click(f.button("saveButton"));
    QTRY_VERIFY_WITH_TIMEOUT(f.window->currentSnack(), kWaitMs);
    // The snack bar is compared with what shownLine() makes of the message, not with the raw
    // server text as in the test above.
    QCOMPARE(f.window->currentSnack()->text(), shownLine(huge));
    QCOMPARE_LT(watch.longestMsOnceShown(*f.window), testsupport::StallWatch::kAnswerWithinMs);
}

void TestProfileCompletionScreen::signOutDuringSaveDropsResult()
{
    Fixture f;
    // The answer is held back for 600 ms so that the sign-out and the removal of the screen can
    // happen while the save is still waiting.
    f.server.on("PATCH", "/profile", [] {
        ScriptedAnswer a = ScriptedAnswer::json(200, R"({"ok":true})");
        a.delayMs = 600;
        return a;
    }());
    QVERIFY(f.start());
    // What the home gate does when the session ends: the screen goes.
    QObject::connect(f.auth.get(), &AuthController::changed, f.window.get(), [&f] {
        if (f.auth->status() == AuthStatus::unauthenticated && f.screen)
            f.screen->deleteLater();
    });
    fill(f, QStringLiteral("سارا"), QStringLiteral("رضایی"), QStringLiteral("@sara"));
    click(f.button("saveButton"));
    QVERIFY(f.screen->isBusy());
    PanelButton *signOut = f.button("signOutButton");
    // Unlike the save button, signing out must stay usable while a save is running.
    QVERIFY(signOut->isInteractive());
    const int readsBefore = f.profileReads();
    click(signOut);

    QTRY_COMPARE_WITH_TIMEOUT(f.auth->status(), AuthStatus::unauthenticated, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(f.screen.isNull(), kWaitMs);
    QCOMPARE(f.server.requestCount("POST", "/auth/logout"), 1);
    // The late PATCH answer arrives to nobody: no reload, no snack bar.
    QVERIFY(QTest::qWaitFor([&] { return f.patches() == 1; }, kWaitMs));
    // Longer than the 600 ms delay, so the late answer has had time to come in before the checks
    // that it caused nothing.
    QTest::qWait(900);
    QCOMPARE(f.profileReads(), readsBefore);
    QVERIFY(!f.window->currentSnack());
    QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
}

void TestProfileCompletionScreen::firstFieldTakesTheFocus()
{
    Fixture f;
    QVERIFY(f.start());
    // The application has no focus widget until one of its windows is active, so activation is
    // awaited before the focus is compared.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f.field("firstNameField"), kWaitMs);
    // Sent to whatever widget holds the focus, not to the field by name, so the text lands in the
    // first name just when the focus is really there.
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QStringLiteral("سارا"),
                        Qt::NoModifier);
    QCOMPARE(f.field("firstNameField")->text(), QStringLiteral("سارا"));
}

void TestProfileCompletionScreen::messengerOptionsAnswerTheKeys_data()
{
    focuswalk::addPressKeyRows();
}

void TestProfileCompletionScreen::messengerOptionsAnswerTheKeys()
{
    // The rows carry the key as an int, which is cast back to Qt::Key for the click.
    QFETCH(int, key);
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // Telegram is the choice at the start, so a contact type of Bale afterwards can come from the
    // key press alone.
    QAbstractButton *bale = f.option(ProfileCompletionScreen::bale);
    bale->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bale, Qt::Key(key));
    QCOMPARE(f.screen->contactType(), ProfileCompletionScreen::bale);
    QCOMPARE(f.find<FieldLabel>(QStringLiteral("contactLabel"))->text(), QStringLiteral("آیدی بله"));
    QTest::qWait(50);
    QCOMPARE(f.patches(), 0);
}

// A message answers the last save: editing its field takes it and the red
// border away, and nothing is checked again before the next save.
void TestProfileCompletionScreen::editingHidesOnlyThatMessage_data()
{
    // Both columns hold object names: the field to edit and the label of its message.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("error");
    QTest::newRow("first name") << "firstNameField" << "firstNameError";
    QTest::newRow("last name") << "lastNameField" << "lastNameError";
    QTest::newRow("messenger id") << "contactIdField" << "contactIdError";
}

void TestProfileCompletionScreen::editingHidesOnlyThatMessage()
{
    QFETCH(QString, field);
    QFETCH(QString, error);
    const QStringList errors{QStringLiteral("firstNameError"), QStringLiteral("lastNameError"),
                             QStringLiteral("contactIdError")};
    Fixture f;
    QVERIFY(f.start());
    // Saving the untouched form brings up all three messages at once, the state from which one
    // field is then edited.
    click(f.button("saveButton"));
    for (const QString &name : errors)
        QVERIFY2(f.error(qPrintable(name))->isVisible(), qPrintable(name));

    QLineEdit *edited = f.field(qPrintable(field));
    edited->setFocus();
    // One Latin letter is enough to count as an edit, so plain keyClicks() works here.
    QTest::keyClicks(edited, QStringLiteral("a"));
    QVERIFY(!f.error(qPrintable(error))->isVisible());
    QVERIFY(!edited->property("error").toBool());
    for (const QString &name : errors) {
        if (name != error)
            QVERIFY2(f.error(qPrintable(name))->isVisible(), qPrintable(name));
    }
    // Blank again: still no message until the next save.
    QTest::keyClick(edited, Qt::Key_Backspace);
    QVERIFY(!f.error(qPrintable(error))->isVisible());
    QVERIFY(!edited->property("error").toBool());

    // The field is empty again after the Backspace, so this save must bring back the message and
    // the mark that the edit removed.
    click(f.button("saveButton"));
    QVERIFY(f.error(qPrintable(error))->isVisible());
    QVERIFY(edited->property("error").toBool());
    QTest::qWait(100);
    QCOMPARE(f.patches(), 0);
}

void TestProfileCompletionScreen::everyTabStopShowsItsRing_data()
{
    QTest::addColumn<bool>("refused"); // after a save the checks refused
    QTest::newRow("fresh form") << false;
    QTest::newRow("every field with its message") << true;
}

void TestProfileCompletionScreen::everyTabStopShowsItsRing()
{
    QFETCH(bool, refused);
    // The fields' focus border comes from the application's style sheet.
    testsupport::applyTheme(Brightness::light);
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f.field("firstNameField"), kWaitMs);
    if (refused) {
        click(f.button("saveButton"));
        // Clicking the save button may move the focus, so it is put back on the first name. Both
        // rows then walk the tab chain from the same place.
        f.field("firstNameField")->setFocus(Qt::OtherFocusReason);
    }

    const QList<focuswalk::TabStop> stops = focuswalk::walkTabChain(f.window.get());
    // The walk begins on the first name, so that field comes last, as the stop that closes the
    // circle. The order is the same with and without messages.
    QCOMPARE(focuswalk::names(stops),
             QStringList({"lastNameField", "option-telegram", "option-bale", "contactIdField", "saveButton",
                          "signOutButton", "firstNameField"}));
    // A field with its message shows the focus border; out of focus, the danger border again.
    focuswalk::verifyRings(stops);
    const AppPalette &palette = AppPalette::current();
    // Takes the focus off all three fields; a focused one would be drawn with its focus border and
    // hide the colour being checked.
    f.button("signOutButton")->setFocus(Qt::TabFocusReason);
    for (const char *name : {"firstNameField", "lastNameField", "contactIdField"}) {
        QLineEdit *field = f.field(name);
        // Halfway down the start edge, inside the border's width.
        const QImage look = focuswalk::picture(field);
        // The start edge is the right one here. In a picture 300 pixels wide this reads column
        // 298, one in from the last.
        const QColor edge = look.pixelColor(look.width() - 1 - 1, look.height() / 2);
        const QColor border = refused ? palette.danger : palette.divider;
        // Adds up the differences of the three channels to allow for blending at the edge. Being
        // off by 10 in each gives 30 and passes; 25 in each gives 75 and fails.
        QVERIFY2(qAbs(edge.red() - border.red()) + qAbs(edge.green() - border.green()) + qAbs(edge.blue() - border.blue())
                     < 60,
                 qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(name), edge.name())));
    }
}

void TestProfileCompletionScreen::renderScreens()
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString tone = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(1180, 760), QSize(420, 760)}) {
            for (const QString &messenger : {ProfileCompletionScreen::telegram, ProfileCompletionScreen::bale}) {
                // A new fixture for every picture, so no text or message carries over. The loops
                // make eight: two themes, two sizes and two messengers.
                Fixture f;
                QVERIFY(f.start(size));
                if (messenger == ProfileCompletionScreen::bale) {
                    // The last name is left empty on purpose: the form refuses the save, and the
                    // picture shows a message beside filled fields.
                    fill(f, QStringLiteral("سارا"), QString(), QStringLiteral("@sara"));
                    click(f.option(messenger));
                    click(f.button("saveButton"));   // shows the last name's message
                }
                QTest::qWait(300);
                // The name lists messenger, theme and size, for example profile-bale-dark-420x760,
                // so no picture overwrites another.
                const QString picture =
                    QStringLiteral("profile-%1-%2-%3x%4").arg(messenger, tone).arg(size.width()).arg(size.height());
                QVERIFY(testsupport::saveScreen(*f.window, picture));
            }
        }
    }
}

// Supplies main() with the application object the widgets need. The generated moc code is included
// below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestProfileCompletionScreen)
#include "tst_profile_completion_screen.moc"
