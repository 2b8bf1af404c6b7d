/*
 * Runs the signed-in account page in a plain window against a scripted HTTP server and checks the
 * texts, figures, layout and pixels it produces. Data flows one way: a JSON profile is registered
 * as the server's answer, the session controller fetches it, and the page built on that controller
 * shows it in labels found by object name. A test makes a Fixture, calls start() before touching
 * the page, and may then swap the profile or sign out to see the page follow. The theme is shared
 * by the whole process, so it is put back after each test.
 */
#include "client/signin/account_page.h"
#include "client/core/auth_controller.h"
#include "client/ui/fit_label.h"
#include "client/ui/info_row.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_card.h"
#include "client/ui/shown_text.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/huge_texts.h"
#include "tests/support/no_vpn.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"
#include "tests/support/ui_test_setup.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace tarovel;
using testsupport::ScriptedAnswer;

namespace {

// The longest a wait may last, not how long it takes: the waits return as soon as their condition
// holds, so a larger value slows down failing runs alone.
constexpr int kWaitMs = 5000;

const QByteArray kFullProfile =
    R"({"firstName":"سارا","lastName":"رضایی","phone":"09120000000","contactType":"bale","contactId":"@sara_rz",)"
    R"("createdAt":"2024-03-01T10:00:00+03:30","profileComplete":true,"stats":{"purchaseCount":12,"totalSpent":1250000}})";
// Has no names, phone, contact or stats, so the page has to fill those places with its own
// fallbacks.
const QByteArray kSparseProfile = R"({"createdAt":"2024-03-01T10:00:00+03:30","profileComplete":true})";

// A signed-in session whose profile the server answers with, and the page in
// a window of the given width.
struct Fixture : testsupport::ClientFixture
{
    // Has to be filled before start(), which hands it to the controller. The members are destroyed
    // in reverse order, so the window and the page in it go before the controller that the page
    // refers to.
    SessionHooks hooks;
    std::unique_ptr<AuthController> auth;
    std::unique_ptr<QWidget> window;
    // Becomes null by itself once the window has deleted the page.
    QPointer<AccountPage> page;

    // With signedIn false the base gets no token, so the session ends up signed out and the
    // profile answer goes unused. The hooks are stubs that do nothing, which keeps proxy and
    // cookie work out of these tests. Answers are registered here because start() creates the
    // controller that asks for them.
    explicit Fixture(const QByteArray &profile, bool signedIn = true)
        : ClientFixture(signedIn ? std::optional<QString>(QStringLiteral("tok-1")) : std::nullopt)
    {
        hooks.disconnectProxyWithReset = [] {};
        hooks.clearWebViewCookies = []() -> QCoro::Task<> { co_return; };
        server.on("GET", "/me/heartbeat", ScriptedAnswer::json(200, R"({"ok":true})"));
        server.on("GET", "/products", ScriptedAnswer::json(200, "[]"));
        server.on("GET", "/profile", ScriptedAnswer::json(200, profile));
    }

    // Works in stages: session settled, profile loaded if signed in, page built and shown. The
    // page is made last, so a test finds it already filled on return. Gives false when a stage
    // times out, which is why callers wrap it in QVERIFY.
    bool start(int width = 420, int height = 820)
    {
        auth = std::make_unique<AuthController>(*api, *settings, testsupport::probesWithoutVpn(), hooks);
        if (!QTest::qWaitFor([this] { return auth->status() != AuthStatus::unknown && !auth->checking(); }, kWaitMs))
            return false;
        // A signed-out session gets no profile, so waiting for one would run into the timeout and
        // fail the start.
        if (auth->status() == AuthStatus::authenticated
            && !QTest::qWaitFor([this] { return auth->profile().has_value(); }, kWaitMs))
            return false;
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        // The window has no layout, so the page gets its geometry by hand from the size set just
        // before. A later resize of the window would not carry the page along.
        page = new AccountPage(*auth, window.get());
        page->setGeometry(window->rect());
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Answers the next profile read with this one and waits until the page got it.
    bool changeProfile(const QByteArray &profile)
    {
        // Takes the place of the answer registered earlier for the same method and path, so it
        // must come before the refresh.
        server.on("GET", "/profile", ScriptedAnswer::json(200, profile));
        testsupport::await(auth->refreshProfile());
        // Lets updates that are still queued reach the page before the caller reads its labels.
        QCoreApplication::processEvents();
        return true;
    }

    // A missing label gives a marker text instead of a null pointer, so a comparison fails with a
    // readable message rather than a crash. The page itself must exist, so start() comes first.
    QString text(const char *name) const
    {
        auto *label = page->findChild<KitLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }
    // Null when the page has no row of that name. rowTexts() checks for this; the tests that call
    // it directly count on the row being there.
    InfoRow *row(const char *name) const { return page->findChild<InfoRow *>(QString::fromLatin1(name)); }
    FitLabel *figure(const char *name) const { return page->findChild<FitLabel *>(QString::fromLatin1(name)); }
    // Every text of a row: its label and its value.
    QStringList rowTexts(const char *name) const
    {
        // The order matters: callers take index 0 as the label and index 1 as the value. A missing
        // row gives an empty list, which then fails the comparison.
        QStringList texts;
        if (InfoRow *r = row(name)) {
            for (KitLabel *label : r->findChildren<KitLabel *>())
                texts << label->text();
        }
        return texts;
    }
};

// Takes bare JSON members without braces and adds the comma only if there are some. For example
// "phone":"" becomes {"phone":"","createdAt":…}, while empty input gives the same text as
// kSparseProfile; a fixed comma would make that case invalid JSON.
QByteArray profileWith(const QByteArray &fields)
{
    return "{" + fields + (fields.isEmpty() ? "" : ",") + R"("createdAt":"2024-03-01T10:00:00+03:30","profileComplete":true})";
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the slot it is
// named after. Each row builds its own Fixture, so server answers and session state don't leak
// from one row to the next.
class TestAccountPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::setUpPersianApplication();
    }

    // Runs after each row, failed ones included. screens() may switch the shared palette to dark,
    // and without this the following tests would start in that theme.
    void cleanup()
    {
        testsupport::resetTheme();
    }

    // The rows separate absent from empty. An empty name part counts as absent, but an empty phone
    // or contact id is shown empty, while a null or absent one becomes a dash. The messenger is
    // Bale for the exact text "bale" and Telegram for everything else tried here, capitals
    // included; the contact id is shown either way.
    void nameAndRows_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("messenger");
        QTest::addColumn<QString>("contactId");
        const QString telegram = QStringLiteral("تلگرام");
        const QString fallback = QStringLiteral("کاربر تارول");
        const QString dash = QStringLiteral("—");
        QTest::newRow("full, bale") << QByteArray(R"("firstName":"سارا","lastName":"رضایی","phone":"0912","contactType":"bale","contactId":"@sara")")
                                    << "سارا رضایی" << "0912" << "بله" << "@sara";
        QTest::newRow("no names") << QByteArray() << fallback << dash << telegram << dash;
        QTest::newRow("empty names") << QByteArray(R"("firstName":"","lastName":"")") << fallback << dash << telegram << dash;
        QTest::newRow("last name only") << QByteArray(R"("lastName":"رضایی")") << "رضایی" << dash << telegram << dash;
        QTest::newRow("first name only") << QByteArray(R"("firstName":"سارا","lastName":null)") << "سارا" << dash << telegram << dash;
        QTest::newRow("empty phone stays empty") << QByteArray(R"("phone":"")") << fallback << "" << telegram << dash;
        QTest::newRow("null phone is absent") << QByteArray(R"("phone":null)") << fallback << dash << telegram << dash;
        QTest::newRow("telegram") << QByteArray(R"("contactType":"telegram","contactId":"@sara")") << fallback << dash << telegram << "@sara";
        QTest::newRow("other messenger") << QByteArray(R"("contactType":"whatsapp","contactId":"0912")") << fallback << dash << telegram << "0912";
        QTest::newRow("bale in capitals") << QByteArray(R"("contactType":"Bale","contactId":"x")") << fallback << dash << telegram << "x";
        QTest::newRow("bale without id") << QByteArray(R"("contactType":"bale")") << fallback << dash << "بله" << dash;
        QTest::newRow("empty contact id") << QByteArray(R"("contactType":"bale","contactId":"")") << fallback << dash << "بله" << "";
    }

    void nameAndRows()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, messenger);
        QFETCH(QString, contactId);
        Fixture f(profileWith(fields));
        QVERIFY(f.start());

        QCOMPARE(f.text("accountName"), name);
        // 1 March 2024 is 11 Esfand 1402 in the Persian calendar. The time, 10:00 at +03:30, is
        // 06:30 UTC, so the date is the same in Tehran and in UTC.
        QCOMPARE(f.text("accountSince"), QStringLiteral("عضو از ۱۱ اسفند ۱۴۰۲"));
        QCOMPARE(f.row("phoneRow")->value(), phone);
        // Reads the labels inside the row as well as value(), so a row that stores the value but
        // doesn't show it fails.
        QCOMPARE(f.rowTexts("phoneRow"), (QStringList{QStringLiteral("شماره موبایل"), phone}));
        // This row has no fixed caption: the messenger's name itself stands in the label's place.
        QCOMPARE(f.rowTexts("messengerRow"), (QStringList{messenger, contactId}));
        QCOMPARE(f.rowTexts("joinedRow"), (QStringList{QStringLiteral("تاریخ عضویت"), QStringLiteral("۱۱ اسفند ۱۴۰۲")}));
    }

    // In a right-to-left line the leading @ of an id would be drawn at the wrong end, so phone and
    // contact id need their own left-to-right direction. The joining date is Persian text and
    // keeps the page's direction.
    void valuesWrittenInTheirDirection()
    {
        Fixture f(kFullProfile);
        QVERIFY(f.start());
        // Index 1 is the value label, as in rowTexts(). QList::value() gives null instead of
        // asserting when the list is shorter.
        auto valueOf = [&](const char *name) { return f.row(name)->findChildren<KitLabel *>().value(1); };
        QCOMPARE(valueOf("phoneRow")->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(valueOf("messengerRow")->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(valueOf("joinedRow")->layoutDirection(), Qt::RightToLeft);
    }

    // Fractions are cut, not rounded: 3.9 gives 3 and 999.99 gives 999, where rounding would give
    // 4 and 1000. Missing stats count as zero rather than as a dash.
    void purchaseFigures_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("spent");
        QTest::newRow("figures") << QByteArray(R"("stats":{"purchaseCount":12,"totalSpent":1250000})")
                                 << QStringLiteral("۱۲") << QStringLiteral("۱٬۲۵۰٬۰۰۰ تومان");
        QTest::newRow("no stats") << QByteArray() << QStringLiteral("۰") << QStringLiteral("۰ تومان");
        QTest::newRow("fractions dropped") << QByteArray(R"("stats":{"purchaseCount":3.9,"totalSpent":999.99})")
                                           << QStringLiteral("۳") << QStringLiteral("۹۹۹ تومان");
    }

    void purchaseFigures()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QString, count);
        QFETCH(QString, spent);
        Fixture f(profileWith(fields));
        QVERIFY(f.start());
        QCOMPARE(f.figure("purchaseCountValue")->text(), count);
        QCOMPARE(f.figure("totalSpentValue")->text(), spent);
    }

    // Without a token start() skips the profile wait, so the page is built with nothing to show.
    // The body does exist then, but must be hidden.
    void onlyTheSpinnerWithoutProfile()
    {
        Fixture f(kFullProfile, false);
        QVERIFY(f.start());
        QVERIFY(!f.auth->profile());
        auto *spinner = f.page->findChild<LoadingSpinner *>();
        QVERIFY(spinner);
        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->isSpinning());
        QVERIFY(!f.page->findChild<PageBody *>()->isVisible());
        QVERIFY(testsupport::saveScreen(*f.window, QStringLiteral("account_no_profile")));
    }

    void followsTheProfileInPlace()
    {
        Fixture f(kSparseProfile);
        QVERIFY(f.start());
        auto *spinner = f.page->findChild<LoadingSpinner *>();
        QVERIFY(!spinner->isVisible());
        // Guards against a page that rebuilds its labels: the pointer would turn null on deletion,
        // and the check after the profile change would fail.
        QPointer<KitLabel> name = f.page->findChild<KitLabel *>(QStringLiteral("accountName"));
        QCOMPARE(name->text(), QStringLiteral("کاربر تارول"));

        QVERIFY(f.changeProfile(kFullProfile));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("سارا رضایی"));
        QCOMPARE(f.row("messengerRow")->value(), QStringLiteral("@sara_rz"));
        QCOMPARE(f.figure("totalSpentValue")->text(), QStringLiteral("۱٬۲۵۰٬۰۰۰ تومان"));

        // Signed out: the profile goes and only the spinner is left.
        f.server.on("POST", "/auth/logout", ScriptedAnswer::json(200, "{}"));
        // The spinner looked up at the start is used again below, so the page has to hide and show
        // one spinner rather than make a new one.
        testsupport::await(f.auth->signOut());
        QVERIFY(!f.auth->profile());
        QVERIFY(spinner->isVisible());
        QVERIFY(!f.page->findChild<PageBody *>()->isVisible());
    }

    void hugeTotalStaysOnOneLine_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 420;
        QTest::newRow("narrow phone") << 320;
        QTest::newRow("desktop") << 1000;
    }

    // The total has 15 digits and lies below 2^53, so it passes through a JSON double without
    // losing a digit.
    void hugeTotalStaysOnOneLine()
    {
        QFETCH(int, width);
        Fixture f(profileWith(R"("stats":{"purchaseCount":123456789,"totalSpent":987654321098765})"));
        QVERIFY(f.start(width));
        FitLabel *spent = f.figure("totalSpentValue");
        FitLabel *count = f.figure("purchaseCountValue");
        QCOMPARE(spent->text(), QStringLiteral("۹۸۷٬۶۵۴٬۳۲۱٬۰۹۸٬۷۶۵ تومان"));
        // One line's height, whatever the width, and never wider than its tile.
        QCOMPARE(spent->height(), spent->sizeHint().height());
        // Natural width times scale is the width really drawn; the half pixel allows for rounding.
        QVERIFY(spent->naturalWidth() * spent->scaleFactor() <= spent->width() + 0.5);
        // Makes sure the narrow windows do force the text to shrink. On the wide one it may or may
        // not fit unscaled, so nothing is claimed there.
        if (width < 1000)
            QVERIFY(spent->scaleFactor() < 1);
        // The two tiles share the row equally.
        auto tileOf = [](QWidget *w) {
            // Climbs from the figure to the nearest card around it, which is its tile.
            while (w && !qobject_cast<PanelCard *>(w))
                w = w->parentWidget();
            return w;
        };
        // An odd width can't be halved evenly, so one pixel of difference is accepted.
        QVERIFY(qAbs(tileOf(spent)->width() - tileOf(count)->width()) <= 1);
        QVERIFY(testsupport::saveScreen(*f.window, QStringLiteral("account_huge_total_%1").arg(width)));
    }

    // A card's shadow fades into the page: right outside the card the page is
    // shadowed, and going away from it the colour never jumps, as it does
    // where a widget's edge cuts the shadow off.
    void cardShadowsFadeOutUncut_data()
    {
        // The reach is the farthest pixel compared, so it must end before anything else is drawn.
        // Below the hero card 12 stays inside the 14 px gap; 15 would already hit the next card.
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("below");
        QTest::addColumn<int>("reach");
        // Beside the hero card lies the page's side room; below it, 14 px to the next card.
        QTest::newRow("hero card, side") << QStringLiteral("hero") << false << 60;
        QTest::newRow("hero card, bottom") << QStringLiteral("hero") << true << 12;
        // The tiles stand last: below them lies the page's bottom padding.
        QTest::newRow("stat tile, bottom") << QStringLiteral("tile") << true << 40;
        QTest::newRow("stat tile, side") << QStringLiteral("tile") << false << 40;
    }

    void cardShadowsFadeOutUncut()
    {
        QFETCH(QString, card);
        QFETCH(bool, below);
        QFETCH(int, reach);
        constexpr int kWidth = 1000;
        Fixture f(kFullProfile);
        QVERIFY(f.start(kWidth, 760));
        // Gives the window a known plain colour, so that a pixel differing from it beside a card
        // can be put down to the shadow.
        f.window->setAutoFillBackground(true);
        QPalette palette = f.window->palette();
        const QColor background = AppPalette::current().background;
        palette.setColor(QPalette::Window, background);
        f.window->setPalette(palette);
        QTest::qWait(30);

        QWidget *shadowed = nullptr;
        if (card == QLatin1String("hero")) {
            for (PanelCard *c : f.page->findChildren<PanelCard *>())
                if (c->variant() == CardVariant::brand)
                    shadowed = c;
        } else {
            // The tile at the left, whose left side faces the page's side room.
            for (const char *value : {"purchaseCountValue", "totalSpentValue"}) {
                // Which tile stands at the left depends on the layout direction, so both are
                // measured in window coordinates and the smaller x wins.
                QWidget *tile = f.figure(value);
                while (tile && !qobject_cast<PanelCard *>(tile))
                    tile = tile->parentWidget();
                if (tile && (!shadowed || tile->mapTo(f.window.get(), QPoint()).x() < shadowed->mapTo(f.window.get(), QPoint()).x()))
                    shadowed = tile;
            }
        }
        QVERIFY(shadowed);
        // The box is in window coordinates and is used to address pixels of the grabbed image,
        // which match at a device pixel ratio of 1.
        const QRect box(shadowed->mapTo(f.window.get(), QPoint(0, 0)), shadowed->size());
        const QImage image = f.window->grab().toImage();
        // Along a line away from the card's left or bottom edge, from its middle.
        const auto at = [&](int d) {
            // bottom() and left() are the last pixels inside the card, so a distance of 1 is the
            // first pixel outside it.
            return image.pixelColor(below ? QPoint(box.center().x(), box.bottom() + d)
                                          : QPoint(box.left() - d, box.center().y()));
        };
        // The largest difference in a single channel: (240,240,245) against (238,239,241) gives 4.
        const auto step = [](const QColor &a, const QColor &b) {
            return std::max({qAbs(a.red() - b.red()), qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())});
        };
        // Shows that there is a shadow at all. Without this the loop below would pass on a page of
        // one flat colour.
        QVERIFY2(step(at(2), background) >= 2, qPrintable(at(2).name()));
        // Compares neighbours from 2 and 3 px out up to reach - 1 and reach. A fading shadow
        // changes by at most 3 levels per pixel, while a cut one drops to the background at once.
        for (int d = 2; d < reach; ++d)
            QVERIFY2(step(at(d), at(d + 1)) <= 3, qPrintable(QStringLiteral("%1 px out: %2 then %3")
                                                             .arg(d).arg(at(d).name(), at(d + 1).name())));
    }

    // A profile whose texts are a megabyte each: the page shows them cut and
    // keeps answering; the profile keeps them whole.
    void hugeProfileTextsKeepThePageAnswering()
    {
        // Starts with ordinary texts, so the watch created below times the change to huge ones and
        // not the start of the session and window.
        Fixture f(kFullProfile);
        QVERIFY(f.start());
        const QString huge = testsupport::hugeWords();
        QJsonObject profile = QJsonDocument::fromJson(kFullProfile).object();
        for (const char *field : {"firstName", "lastName", "phone", "contactId"})
            profile.insert(QLatin1String(field), huge);

        testsupport::StallWatch watch;
        QVERIFY(f.changeProfile(QJsonDocument(profile).toJson(QJsonDocument::Compact)));
        QCOMPARE_LT(watch.longestMsOnceShown(*f.window), testsupport::StallWatch::kAnswerWithinMs);

        // The name joins both parts with a blank before it is cut, so the expected text is the cut
        // of the joined string.
        QCOMPARE(f.text("accountName"), shownLine(huge + QLatin1Char(' ') + huge));
        QCOMPARE(f.row("phoneRow")->value(), shownLine(huge));
        QCOMPARE(f.rowTexts("messengerRow").value(1), shownLine(huge));
        QCOMPARE(f.auth->profile()->phone, std::optional<QString>(huge));
    }

    // Two profiles, two widths and two themes make eight rows. The tag, such as full_420_dark,
    // also ends up in the picture's name.
    void screens_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (const auto &[profile, kind] : {std::pair{kFullProfile, "full"}, std::pair{kSparseProfile, "sparse"}}) {
            for (int width : {420, 1000}) {
                for (bool dark : {false, true}) {
                    const QByteArray name = QByteArray(kind) + "_" + QByteArray::number(width) + (dark ? "_dark" : "_light");
                    QTest::newRow(name.constData()) << profile << width << dark;
                }
            }
        }
    }

    void screens()
    {
        QFETCH(QByteArray, profile);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Comes before the Fixture, so the page is built in the dark theme rather than switched to
        // it. cleanup() puts the theme back.
        if (dark)
            AppPalette::apply(Brightness::dark);
        Fixture f(profile);
        QVERIFY(f.start(width, 760));
        f.window->setAutoFillBackground(true);
        QPalette palette = f.window->palette();
        palette.setColor(QPalette::Window, AppPalette::current().background);
        f.window->setPalette(palette);
        QTest::qWait(30);
        QVERIFY(testsupport::saveScreen(*f.window, QStringLiteral("account_") + QLatin1String(QTest::currentDataTag())));
    }
};

// The test class is declared in a .cpp file, so the moc output included below has to be compiled
// together with it.
QTEST_MAIN(TestAccountPage)
#include "tst_account_page.moc"
