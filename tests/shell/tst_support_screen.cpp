/*
 * Checks the support page from the JSON of one entry up to the clicks on its cards. Table tests
 * first pin down how an entry is read, which kind an address gives and which glyph a kind gets.
 * The page tests then run the real screen against a scripted server: they set the answer, call
 * Fixture::start(), wait for the load to end and look at what is visible. The answer must be in
 * place before start(), because that brings the first request. Links are caught by a launcher hook
 * shared by the process, which the Fixture installs and removes.
 */
#include "client/core/open_external_url.h"
#include "client/shell/contact_card.h"
#include "client/shell/support_contact.h"
#include "client/shell/support_screen.h"
#include "client/shell/support_service.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/icon_action.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"
#include "client/ui/window_layers.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"
#include "tests/support/ui_test_setup.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSvgRenderer>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace tarovel;
using namespace std::chrono_literals;
using testsupport::ScriptedAnswer;

// Lets the enum be a column type in the data tables. The macro specialises a Qt template, so it
// has to stand at global scope and use the full name.
Q_DECLARE_METATYPE(tarovel::Icon)

namespace {

// An upper limit, not a delay: the polling checks go on as soon as their condition holds.
constexpr int kWaitMs = 5000;
constexpr QSize kNarrow{420, 900};
constexpr QSize kWide{1100, 900};

const QString kCopied = QStringLiteral("کپی شد");
const QString kOpenFailed = QStringLiteral("باز کردن این لینک ممکن نشد.");
const QString kLoadFailed = QStringLiteral("دریافت راه\u200cهای ارتباط ممکن نشد.");
const QString kNoConnection = QStringLiteral("ارتباط با سرور برقرار نشد. اتصال خود را بررسی کنید.");
const QString kEmptyTitle = QStringLiteral("راه ارتباطی ثبت نشده");

// Text that is not valid JSON, or not an object, gives an empty object here. A typing slip in a
// table row would therefore behave like the row "nothing".
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The support page as the first page of a window's layers, against its own
// test panel; links go to a recording launcher instead of the system.
struct Fixture : testsupport::ClientFixture
{
    // Held by pointer so that it can be created at the wanted size in start() and dropped early in
    // the destructor.
    std::unique_ptr<WindowLayers> layers;
    // The page is handed to the layers, so this only watches it and turns null when the page is
    // deleted.
    QPointer<SupportScreen> screen;
    QList<QUrl> launched;
    // Read at each launch, so a test may change it after the Fixture is built.
    bool launcherAccepts = true;

    // The default is a null array, which means nothing is scripted and the test sets up the server
    // itself, for example with an error or a delay. An empty but non-null body would be served.
    explicit Fixture(const QByteArray &answer = {})
    {
        if (!answer.isNull())
            serve(answer);
        // The hook keeps a pointer to this Fixture, so it may not outlive it.
        setUrlLauncherForTesting([this](const QUrl &url) {
            launched << url;
            return launcherAccepts;
        });
    }

    ~Fixture()
    {
        // The hook goes first, as it writes into this object. The window goes next, while the
        // server and the API object of the base class, which the page was built on, still exist.
        setUrlLauncherForTesting(nullptr);
        layers.reset();
    }

    // Called again between loads, it changes what the next request gets; the refresh and retry
    // tests rely on that.
    void serve(const QByteArray &answer) { server.on("GET", "/support", ScriptedAnswer::json(200, answer)); }

    bool start(QSize size = kNarrow)
    {
        layers = std::make_unique<WindowLayers>();
        layers->resize(size);
        screen = new SupportScreen(*api);
        layers->pushPage(screen);
        layers->show();
        // Returned instead of checked here, because QVERIFY only leaves the function it stands in.
        // The caller wraps the call so that the test itself stops.
        return QTest::qWaitForWindowExposed(layers.get());
    }

    // Says only that no load is running. It is just as true after a failed load, so tests look at
    // the error or the cards as well.
    bool loaded() const { return screen && !screen->isLoading(); }

    QList<ContactCard *> cards() const
    {
        QList<ContactCard *> shown;
        // isVisibleTo() asks whether the card would show if the page did, so hidden cards are left
        // out whatever the state of the window.
        for (ContactCard *card : screen->findChildren<ContactCard *>())
            if (card->isVisibleTo(screen))
                shown << card;
        return shown;
    }

    QStringList titles() const
    {
        QStringList out;
        // Expects a title label in each visible card, since the result of the lookup is used
        // without a check.
        for (ContactCard *card : cards())
            out << card->findChild<KitLabel *>(QStringLiteral("contactTitle"))->text();
        return out;
    }

    template<typename T>
    T *shown() const
    {
        // findChildren() matches subclasses too, and the first visible match is returned. Null
        // means that no such widget is visible, which tests use to prove absence.
        for (T *w : screen->findChildren<T *>())
            if (w->isVisibleTo(screen))
                return w;
        return nullptr;
    }

    QString snackText() const
    {
        const Snackbar *snack = layers ? layers->currentSnack() : nullptr;
        // No snack and an empty text look the same, so comparing with an empty string checks that
        // nothing is shown.
        return snack ? snack->text() : QString();
    }

    // On the icon tile, away from the copy button.
    static void tap(ContactCard *card)
    {
        // The icon's geometry is relative to its parent, and adding the parent's position makes it
        // relative to the card as long as that parent sits directly in it. An icon of 40 at (12,
        // 12) has its centre at (31, 31); in a parent at (8, 8) the click lands on (39, 39).
        auto *icon = card->findChild<IconBox *>(QStringLiteral("contactIcon"));
        QTest::mouseClick(card, Qt::LeftButton, {}, icon->geometry().center() + icon->parentWidget()->pos());
    }
};

} // namespace

// The page tests each build their own Fixture, so request counts, launched links and snacks start
// from nothing. The clipboard is shared by the application, so tests that read it put a known
// value there first, or compare with a text of their own.
class TestSupportScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void readsContact_data();
    void readsContact();
    void kindFromUrl_data();
    void kindFromUrl();
    void iconForKind_data();
    void iconForKind();
    void brandDrawingsAreBundled();

    void listsContactsThenSocial_data();
    void listsContactsThenSocial();
    void wrongShapeShowsFixedText_data();
    void wrongShapeShowsFixedText();
    void unreachableServerShowsClientText();
    void retryAfterError();
    void loadingShowsOnlySpinner();
    void emptyListShowsEmptyState();

    void hrefOnlyTelEntry();
    void linkTapUsesLauncher_data();
    void linkTapUsesLauncher();
    void tapWithoutUrlCopiesHandle();
    void contactWithNothingToCopyIgnoresTap();
    void cardShowsKindGlyph_data();
    void cardShowsKindGlyph();
    void refreshByF5AndPull();
    void laterLoadWinsOverSlowerEarlier();
    void hugeTextsKeepThePageAnswering_data();
    void hugeTextsKeepThePageAnswering();
    void hugeErrorTextKeepsThePageAnswering();

    void renderScreens();
};

void TestSupportScreen::initTestCase()
{
    testsupport::setUpPersianApplication();
}

void TestSupportScreen::cleanup()
{
    testsupport::resetTheme();
}

void TestSupportScreen::readsContact_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("url"); // "-" for none
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("kind");

    QTest::newRow("first keys") << QByteArray(R"({"url":"https://t.me/a","label":"L","value":"V","kind":"k"})")
                                << "https://t.me/a" << "L" << "V" << "k";
    QTest::newRow("alternative keys")
        << QByteArray(R"({"href":"https://t.me/a","title":"T","handle":"@a","type":"telegram"})")
        << "https://t.me/a" << "T" << "@a" << "telegram";
    // Both spellings of all four fields are present with different values, so a swapped preference
    // shows up in the column it concerns.
    QTest::newRow("first key wins")
        << QByteArray(R"({"url":"u","href":"h","label":"l","title":"t","value":"v","handle":"h","kind":"k","type":"t"})")
        << "u" << "l" << "v" << "k";
    // A JSON null counts as a missing key, so the second spelling is read.
    QTest::newRow("null first key reads the alternative")
        << QByteArray(R"({"url":null,"href":"https://wa.me/98","label":null,"title":"T","value":null,"handle":"H","kind":null,"type":"phone"})")
        << "https://wa.me/98" << "T" << "H" << "phone";
    QTest::newRow("both null") << QByteArray(R"({"url":null,"href":null,"value":null,"handle":null})") << "-" << ""
                               << "" << "link";
    QTest::newRow("empty url is none") << QByteArray(R"({"url":""})") << "-" << "" << "" << "link";
    // An empty text is not null: it stops the search for the second spelling and then counts as no
    // address. The href is lost on purpose in this rule, and the kind stays link.
    QTest::newRow("empty url still hides href") << QByteArray(R"({"url":"","href":"https://x.example"})") << "-"
                                                << "" << "" << "link";
    // The address stands in for a missing value, which gives such a card something to show and
    // copy. The kind is worked out from the same address.
    QTest::newRow("value falls back to url") << QByteArray(R"({"href":"tel:+982112345678"})")
                                             << "tel:+982112345678" << "" << "tel:+982112345678" << "phone";
    // A value given as empty is not replaced by the address; only a missing or null one is.
    QTest::newRow("empty value is kept") << QByteArray(R"({"url":"https://x.example","value":""})")
                                         << "https://x.example" << "" << "" << "link";
    QTest::newRow("kind from url") << QByteArray(R"({"url":"https://instagram.com/tarovel"})")
                                   << "https://instagram.com/tarovel" << "" << "https://instagram.com/tarovel"
                                   << "instagram";
    QTest::newRow("given kind beats url") << QByteArray(R"({"url":"https://t.me/a","kind":"mail"})")
                                          << "https://t.me/a" << "" << "https://t.me/a" << "mail";
    // Values that are not text are written out as text. The long number must keep all its digits
    // rather than turn into exponent form, and a list becomes its compact JSON.
    QTest::newRow("text form of other values")
        << QByteArray(R"({"url":42,"label":true,"value":989121234567,"kind":["x"]})") << "42" << "true"
        << "989121234567" << "[\"x\"]";
    QTest::newRow("nothing") << QByteArray("{}") << "-" << "" << "" << "link";
}

void TestSupportScreen::readsContact()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, url);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QString, kind);

    // Reading never fails for an object: the row with no keys still gives a contact with empty
    // texts and the kind link.
    const SupportContact c = SupportContact::fromJson(object(json));
    // The table marks a missing address with a dash because a text column cannot hold an empty
    // optional, and an empty string would hide the difference.
    QCOMPARE(c.url, url == QLatin1String("-") ? std::nullopt : std::optional<QString>(url));
    QCOMPARE(c.label, label);
    QCOMPARE(c.value, value);
    QCOMPARE(c.kind, kind);
}

void TestSupportScreen::kindFromUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("kind");

    QTest::newRow("tel") << "tel:+982112345678" << "phone";
    QTest::newRow("TEL in capitals") << "TEL:+98" << "phone";
    // The scheme counts only at the very start of the address.
    QTest::newRow("tel not at the start") << "https://x.example/tel:1" << "link";
    QTest::newRow("mailto") << "mailto:help@tarovel.example" << "email";
    // The words are searched in the whole address, and telegram is looked for before instagram, so
    // the path wins over the host here.
    QTest::newRow("instagram and telegram") << "https://instagram.com/telegram_fans" << "telegram";
    QTest::newRow("YOUTUBE in capitals") << "https://www.YOUTUBE.com/@tarovel" << "youtube";
    QTest::newRow("t.me host") << "https://t.me/tarovel" << "telegram";
    QTest::newRow("t.me host with port and user") << "https://me@T.ME:443/tarovel" << "telegram";
    QTest::newRow("subdomain of t.me") << "https://tarovel.t.me" << "telegram";
    // Without a scheme the part before the first slash has to be taken as the host.
    QTest::newRow("t.me without scheme") << "t.me/tarovel" << "telegram";
    // The letters t.me do occur inside chat.meta.ai, so a plain text search would be wrong. The
    // host has to equal t.me or end in .t.me, as in the subdomain row above.
    QTest::newRow("chat.meta.ai is not t.me") << "https://chat.meta.ai" << "link";
    // A short host name in the query does not count, unlike the full words, which are found
    // anywhere.
    QTest::newRow("t.me only in the query") << "https://x.example/?go=t.me" << "link";
    QTest::newRow("telegram word") << "https://web.telegram.org/k/" << "telegram";
    QTest::newRow("instagram") << "https://www.instagram.com/tarovel" << "instagram";
    QTest::newRow("youtu.be") << "https://youtu.be/abc" << "youtube";
    QTest::newRow("youtu.be without scheme") << "youtu.be/abc" << "youtube";
    QTest::newRow("aparat") << "https://www.aparat.com/tarovel" << "aparat";
    QTest::newRow("ble.ir") << "https://ble.ir/tarovel" << "bale";
    // Ends in the letters ble.ir but without a dot before them, so it is another host.
    QTest::newRow("able.ir is not ble.ir") << "https://able.ir/x" << "link";
    QTest::newRow("bale word") << "https://web.bale.ai/chat" << "bale";
    QTest::newRow("wa.me") << "https://wa.me/989121234567" << "whatsapp";
    QTest::newRow("wa.me without scheme") << "wa.me/989121234567?text=hi" << "whatsapp";
    // Begins with wa.me but belongs to another domain; a test on the start of the host would let
    // it through.
    QTest::newRow("wa.me.example.com is not wa.me") << "https://wa.me.example.com/x" << "link";
    QTest::newRow("whatsapp word") << "https://api.whatsapp.com/send?phone=98" << "whatsapp";
    QTest::newRow("plain https") << "https://tarovel.example/support" << "link";
    QTest::newRow("empty") << "" << "link";
}

void TestSupportScreen::kindFromUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, kind);
    QCOMPARE(contactKindFromUrl(url), kind);
}

void TestSupportScreen::iconForKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<QString>("svg");

    const QString brands = QStringLiteral(":/img/brands/%1.svg");
    // The icon column is only a filler in these rows, since iconForKind() skips it when a drawing
    // is expected.
    for (const char *brand : {"telegram", "instagram", "youtube", "aparat", "whatsapp"})
        QTest::newRow(brand) << QString::fromLatin1(brand) << Icon::link << brands.arg(QLatin1String(brand));
    // This kind has no drawing of its own and is shown with a glyph of the icon font.
    QTest::newRow("bale") << "bale" << Icon::chat << QString();
    QTest::newRow("phone") << "phone" << Icon::phone << QString();
    QTest::newRow("tel") << "tel" << Icon::phone << QString();
    QTest::newRow("email") << "email" << Icon::email << QString();
    QTest::newRow("mail") << "mail" << Icon::email << QString();
    // Kinds are matched as written, so a capital letter leads to the general link icon.
    QTest::newRow("comparison is exact") << "Telegram" << Icon::link << QString();
    QTest::newRow("link") << "link" << Icon::link << QString();
    QTest::newRow("unknown") << "sms" << Icon::link << QString();
    QTest::newRow("empty") << "" << Icon::link << QString();
}

void TestSupportScreen::iconForKind()
{
    QFETCH(QString, kind);
    QFETCH(Icon, icon);
    QFETCH(QString, svg);
    const ContactGlyph glyph = contactIcon(kind);
    QCOMPARE(glyph.svgResource, svg);
    // With a drawing, the icon is just the fallback and its value is not part of the rule tested
    // here.
    if (svg.isEmpty())
        QCOMPARE(glyph.icon, icon);
}

void TestSupportScreen::brandDrawingsAreBundled()
{
    for (const char *brand : {"telegram", "instagram", "youtube", "aparat", "whatsapp"}) {
        const ContactGlyph glyph = contactIcon(QString::fromLatin1(brand));
        // A renderer given a path it cannot load is not valid, so this fails when a drawing is
        // missing from the resources or its path is misspelt.
        QVERIFY2(QSvgRenderer(glyph.svgResource).isValid(), brand);
    }

    // The drawing is filled with the ink, whatever colour the file says.
    AppPalette::apply(Brightness::light);
    IconBox box(Icon::link, 40);
    box.setSvgGlyph(contactIcon(QStringLiteral("telegram")).svgResource);
    // A fixed format without alpha makes pixels comparable with the palette's rgb() values.
    const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb ink = AppPalette::current().iconBoxInk.rgb();
    const QRgb fill = AppPalette::current().iconBoxFill.rgb();
    int inked = 0;
    int other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // Counts only pixels of exactly the ink colour. Smoothed edges mix ink and fill, so
            // they match neither this nor the palette fill.
            if (px == ink)
                ++inked;
            else if (qGray(px) < qGray(ink) - 8)
                ++other; // darker than the ink: the file's own black
        }
    }
    // Guards against an empty drawing, for which the count of foreign pixels would also be 0.
    QVERIFY2(inked > 60, qPrintable(QString::number(inked)));
    QCOMPARE(other, 0);
    // Two pixels in from the left edge at half height is inside the box but beside the drawing, so
    // the plain fill must show.
    QCOMPARE(QColor(image.pixel(2, image.height() / 2)).rgb(), fill);
    // The drawing, not the font glyph the box falls back to.
    IconBox fallback(Icon::link, 40);
    QVERIFY(fallback.grab().toImage().convertToFormat(QImage::Format_RGB32) != image);
}

void TestSupportScreen::listsContactsThenSocial_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("titles");

    // The answer names social first, yet the contacts come first on the page: the order is the
    // page's own and not that of the JSON.
    QTest::newRow("contacts then social")
        << QByteArray(R"({"social":[{"label":"S1","url":"https://t.me/a"}],)"
                      R"("contacts":[{"label":"C1","value":"1"},{"label":"C2","value":"2"}]})")
        << QStringList{"C1", "C2", "S1"};
    QTest::newRow("contacts absent, two social")
        << QByteArray(R"({"social":[{"title":"S1","href":"https://t.me/a"},{"title":"S2","href":"https://wa.me/98"}]})")
        << QStringList{"S1", "S2"};
    // A null list is treated like an absent one. An object or a text in its place is an error, as
    // the rows of wrongShapeShowsFixedText_data() show.
    QTest::newRow("social null") << QByteArray(R"({"contacts":[{"label":"C1"}],"social":null})")
                                 << QStringList{"C1"};
    // The label must come through unchanged, tags included, so text from the server is never
    // turned into formatting or an image.
    QTest::newRow("markup stays text") << QByteArray(R"({"contacts":[{"label":"<b>x</b><img src=\"/etc\">"}]})")
                                       << QStringList{"<b>x</b><img src=\"/etc\">"};
}

void TestSupportScreen::listsContactsThenSocial()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, titles);

    Fixture f(answer);
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.titles(), titles);
    // The screen keeps both lists as one, and each entry in it has its card.
    QCOMPARE(f.screen->contacts().size(), titles.size());
    QCOMPARE(f.server.lastRequest().path, QStringLiteral("/support"));
    QVERIFY(f.server.lastRequest().query.isEmpty());
}

void TestSupportScreen::wrongShapeShowsFixedText_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("a list") << QByteArray("application/json") << QByteArray("[]");
    // The status is 200 in all these rows, so the only thing wrong is the form of the body.
    QTest::newRow("contacts an object") << QByteArray("application/json") << QByteArray(R"({"contacts":{}})");
    QTest::newRow("social a text") << QByteArray("application/json") << QByteArray(R"({"social":"t.me/x"})");
    // One bad entry rejects the whole answer; the good one before it gets no card.
    QTest::newRow("an entry not an object") << QByteArray("application/json")
                                            << QByteArray(R"({"contacts":[{"label":"a"},7]})");
    QTest::newRow("an html page") << QByteArray("text/html") << QByteArray("<html>support</html>");
}

void TestSupportScreen::wrongShapeShowsFixedText()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    Fixture f;
    ScriptedAnswer answer = ScriptedAnswer::json(200, body);
    answer.contentType = contentType;
    f.server.on("GET", "/support", answer);

    // The service itself reports the shape, not a panel error.
    SupportService service(*f.api);
    // The service is asked on its own first, because the page turns every failure into text and
    // would hide the type of the exception.
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.fetchSupportContacts()));

    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    // The page shows its own fixed sentence, not the details of what was wrong with the JSON.
    QCOMPARE(f.screen->error(), std::optional<QString>(kLoadFailed));
    ErrorState *error = f.shown<ErrorState>();
    QVERIFY(error);
    QCOMPARE(error->message(), kLoadFailed);
    QVERIFY(f.cards().isEmpty());
}

void TestSupportScreen::unreachableServerShowsClientText()
{
    Fixture f;
    // Closed before the page starts, so the request finds nobody listening. With no answer there
    // is no server text to show, and the client's sentence is used.
    f.server.close();
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    ErrorState *error = f.shown<ErrorState>();
    QVERIFY(error);
    QCOMPARE(error->message(), kNoConnection);
}

void TestSupportScreen::retryAfterError()
{
    Fixture f;
    f.server.on("GET", "/support", ScriptedAnswer::error(503, QStringLiteral("سرور در دسترس نیست")));
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QVERIFY(f.screen->error());
    ErrorState *error = f.shown<ErrorState>();
    QVERIFY(error);

    // Changed before the press, so the retry is the first request to see the good answer.
    f.serve(R"({"contacts":[{"label":"C1","value":"1"}]})");
    PanelButton *retry = error->actionButton();
    QVERIFY(retry);
    QTest::mouseClick(retry, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.titles(), QStringList{QStringLiteral("C1")}, kWaitMs);
    QVERIFY(!f.screen->error());
    QVERIFY(!f.shown<ErrorState>());
    // The first load and the press make two. A higher count would mean that the page also asks
    // again by itself.
    QCOMPARE(f.server.requestCount(QStringLiteral("/support")), 2);
}

void TestSupportScreen::loadingShowsOnlySpinner()
{
    Fixture f;
    ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"contacts":[{"label":"C1"}]})");
    // Keeps the page loading while the next checks look at it; without the delay the answer could
    // arrive before start() returns.
    slow.delayMs = 400;
    f.server.on("GET", "/support", slow);
    QVERIFY(f.start());
    QVERIFY(f.screen->isLoading());
    QVERIFY(f.shown<LoadingSpinner>());
    QVERIFY(!f.shown<PageBody>());

    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QVERIFY(!f.shown<LoadingSpinner>());
    QVERIFY(f.shown<PageBody>());
}

void TestSupportScreen::emptyListShowsEmptyState()
{
    Fixture f(R"({"contacts":[],"social":[]})");
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    EmptyState *empty = f.shown<EmptyState>();
    QVERIFY(empty);
    // The lookup by type would also return a subclass, so this makes sure an error is not taken
    // for the empty state.
    QVERIFY(!qobject_cast<ErrorState *>(empty));
    QCOMPARE(empty->title(), kEmptyTitle);
    QVERIFY(f.cards().isEmpty());
}

void TestSupportScreen::hrefOnlyTelEntry()
{
    Fixture f(R"({"contacts":[{"href":"tel:+982112345678"}]})");
    QVERIFY(f.start());
    QTRY_COMPARE_WITH_TIMEOUT(f.cards().size(), 1, kWaitMs);
    ContactCard *card = f.cards().first();
    QCOMPARE(card->contact().kind, QStringLiteral("phone"));
    // Two fallbacks in a row: no label, so the title is the value; no value, so the value is the
    // address.
    QCOMPARE(f.titles(), QStringList{QStringLiteral("tel:+982112345678")});

    // Only web links leave the app, so the launcher is never reached.
    Fixture::tap(card);
    // The tap still gets an answer, the same message as for a link that the system refuses.
    QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), kOpenFailed, kWaitMs);
    QVERIFY(f.launched.isEmpty());

    // Shortens the snack's life so that the failure message is gone before the copy. The message
    // read afterwards can then only come from the button.
    f.layers->setSnackDurationOverride(100ms);
    QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), QString(), kWaitMs);
    auto *copy = card->findChild<IconAction *>(QStringLiteral("copyButton"));
    QVERIFY(copy && copy->isVisibleTo(card));
    // Emptied first, so that text left by an earlier test cannot satisfy the comparison.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("tel:+982112345678"));
    QCOMPARE(f.snackText(), kCopied);
}

void TestSupportScreen::linkTapUsesLauncher_data()
{
    QTest::addColumn<bool>("accepts");
    QTest::addColumn<QString>("snack");

    QTest::newRow("opened") << true << QString();
    QTest::newRow("launcher refuses") << false << kOpenFailed;
}

void TestSupportScreen::linkTapUsesLauncher()
{
    QFETCH(bool, accepts);
    QFETCH(QString, snack);

    Fixture f(R"({"social":[{"label":"تلگرام","url":"https://t.me/tarovel","value":"@tarovel"}]})");
    f.launcherAccepts = accepts;
    QVERIFY(f.start());
    QTRY_COMPARE_WITH_TIMEOUT(f.cards().size(), 1, kWaitMs);
    // A marker: a tap on a card with a link must open it and leave the clipboard alone, even
    // though the entry has a value to copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));

    Fixture::tap(f.cards().first());
    // The launcher records the address before it answers, so the count is 1 in the refused row as
    // well.
    QTRY_COMPARE_WITH_TIMEOUT(f.launched.size(), 1, kWaitMs);
    QCOMPARE(f.launched.first(), QUrl(QStringLiteral("https://t.me/tarovel")));
    // Gives a late snack time to appear; without the wait, the empty text expected in the first
    // row would prove little.
    QTest::qWait(50);
    QCOMPARE(f.snackText(), snack);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

void TestSupportScreen::tapWithoutUrlCopiesHandle()
{
    // With no address in the entry, the tap falls back to copying the value.
    Fixture f(R"({"contacts":[{"title":"پشتیبانی تلفنی","handle":"021-91001234"}]})");
    QVERIFY(f.start());
    QTRY_COMPARE_WITH_TIMEOUT(f.cards().size(), 1, kWaitMs);
    ContactCard *card = f.cards().first();
    QCOMPARE(f.titles(), QStringList{QStringLiteral("پشتیبانی تلفنی")});
    auto *value = card->findChild<KitLabel *>(QStringLiteral("contactValue"));
    QVERIFY(value && value->isVisibleTo(card));
    QCOMPARE(value->text(), QStringLiteral("021-91001234"));
    // The application runs right to left; the value keeps its own direction so that the groups of
    // a number stay in their order.
    QCOMPARE(value->layoutDirection(), Qt::LeftToRight);

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Fixture::tap(card);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("021-91001234"));
    QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), kCopied, kWaitMs);
    QVERIFY(f.launched.isEmpty());
}

void TestSupportScreen::contactWithNothingToCopyIgnoresTap()
{
    // Two ways to end up with nothing to copy: neither value nor address, and a value given as
    // empty.
    Fixture f(R"({"contacts":[{"label":"فقط عنوان"},{"label":"خالی","value":""}]})");
    QVERIFY(f.start());
    QTRY_COMPARE_WITH_TIMEOUT(f.cards().size(), 2, kWaitMs);
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's text"));

    for (ContactCard *card : f.cards()) {
        // Neither the button nor the value label may exist at all; a hidden one would be found
        // here and fail the test.
        QVERIFY(!card->findChild<IconAction *>(QStringLiteral("copyButton")));
        QVERIFY(!card->findChild<KitLabel *>(QStringLiteral("contactValue")));
        Fixture::tap(card);
    }
    // The checks below expect that nothing happens, so a delayed reaction gets its chance first.
    QTest::qWait(100);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's text"));
    QCOMPARE(f.snackText(), QString());
    QVERIFY(f.launched.isEmpty());
}

void TestSupportScreen::cardShowsKindGlyph_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<QString>("svg");

    QTest::newRow("kind mail") << QByteArray(R"({"kind":"mail","value":"help@tarovel.example"})") << Icon::email
                               << QString();
    QTest::newRow("mailto url") << QByteArray(R"({"url":"mailto:help@tarovel.example"})") << Icon::email
                                << QString();
    QTest::newRow("type bale") << QByteArray(R"({"type":"bale","href":"https://ble.ir/x"})") << Icon::chat
                               << QString();
    QTest::newRow("whatsapp from url") << QByteArray(R"({"url":"https://wa.me/98"})") << Icon::link
                                       << QStringLiteral(":/img/brands/whatsapp.svg");
}

void TestSupportScreen::cardShowsKindGlyph()
{
    QFETCH(QByteArray, entry);
    QFETCH(Icon, icon);
    QFETCH(QString, svg);

    // Wraps the row's entry as the only contact, so the single card belongs to it.
    Fixture f("{\"contacts\":[" + entry + "]}");
    QVERIFY(f.start());
    QTRY_COMPARE_WITH_TIMEOUT(f.cards().size(), 1, kWaitMs);
    auto *box = f.cards().first()->findChild<IconBox *>(QStringLiteral("contactIcon"));
    QVERIFY(box);
    QCOMPARE(box->boxSize(), 40);
    // Compared in all rows: where a font glyph is expected, the path of the drawing has to be
    // empty.
    QCOMPARE(box->svgGlyph(), svg);
    if (svg.isEmpty())
        QCOMPARE(box->icon(), icon);
}

void TestSupportScreen::refreshByF5AndPull()
{
    Fixture f(R"({"contacts":[{"label":"C1"}]})");
    QVERIFY(f.start());
    QTRY_COMPARE_WITH_TIMEOUT(f.titles(), QStringList{QStringLiteral("C1")}, kWaitMs);
    // Shortcuts are delivered to the active window, so the key press must wait until this one is
    // active.
    f.layers->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.layers.get()));

    // A new title for each round tells a fresh answer from the cards that were already there.
    f.serve(R"({"contacts":[{"label":"C2"}]})");
    QTest::keyClick(f.layers.get(), Qt::Key_F5);
    QTRY_COMPARE_WITH_TIMEOUT(f.titles(), QStringList{QStringLiteral("C2")}, kWaitMs);
    // One key press is one request on top of the first load.
    QCOMPARE(f.server.requestCount(QStringLiteral("/support")), 2);

    // A wheel turn past the top of the page.
    f.serve(R"({"contacts":[{"label":"C3"}]})");
    PageBody *body = f.shown<PageBody>();
    QVERIFY(body);
    const QPointF at = body->viewport()->rect().center();
    // A notch of an ordinary wheel is 120, so 240 is two notches upwards. The page already stands
    // at its top, so the turn cannot scroll and counts as the pull to refresh.
    QWheelEvent wheel(at, body->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, because that is the part of a scroll area that receives wheel events.
    QApplication::sendEvent(body->viewport(), &wheel);
    QTRY_COMPARE_WITH_TIMEOUT(f.titles(), QStringList{QStringLiteral("C3")}, kWaitMs);
    QCOMPARE(f.server.requestCount(QStringLiteral("/support")), 3);
}

void TestSupportScreen::laterLoadWinsOverSlowerEarlier()
{
    Fixture f;
    int asked = 0;
    f.server.onHandler("GET", "/support", [&asked](const testsupport::RecordedRequest &) {
        // The counter tells the requests apart: the first gets the old list and is held back,
        // later ones get the new list at once.
        ScriptedAnswer answer = ScriptedAnswer::json(200, ++asked == 1 ? R"({"contacts":[{"label":"old"}]})"
                                                                       : R"({"contacts":[{"label":"new"}]})");
        if (asked == 1)
            answer.delayMs = 600;
        return answer;
    });
    QVERIFY(f.start());
    // The first request has to reach the server before the second is made. Otherwise the wrong one
    // could be counted as first and receive the delay.
    QVERIFY(f.server.waitForRequests(1));
    f.screen->loadSupportContacts();
    QTRY_COMPARE_WITH_TIMEOUT(f.titles(), QStringList{QStringLiteral("new")}, kWaitMs);
    // Longer than the 600 ms delay, so the old answer has had its time to arrive before the title
    // is checked again. Without this wait the test would end before the case it is about.
    QTest::qWait(900);
    QCOMPARE(f.titles(), QStringList{QStringLiteral("new")});
    // The older load, however it ends, must not leave the page marked as loading.
    QVERIFY(!f.screen->isLoading());
}

// Not a check: writes the page's looks to build-*/screens for a person to look at.
void TestSupportScreen::hugeTextsKeepThePageAnswering_data()
{
    QTest::addColumn<QString>("text");
    // Text made of words can be broken at its spaces and a single word cannot, so the two rows put
    // a different load on measuring and cutting.
    QTest::newRow("words") << testsupport::hugeWords();
    QTest::newRow("one word") << testsupport::hugeWord();
}

// A megabyte in every text of every entry: the cards show them cut and the
// page keeps answering; a copy still takes the whole value.
void TestSupportScreen::hugeTextsKeepThePageAnswering()
{
    QFETCH(QString, text);
    QJsonArray entries;
    // Three entries used in both lists make the six cards waited for below. The kind is huge too,
    // so choosing the icon has to cope with it as well.
    for (int i = 0; i < 3; ++i)
        entries.append(QJsonObject{{QStringLiteral("label"), text},
                                   {QStringLiteral("value"), text},
                                   {QStringLiteral("kind"), text}});
    const QJsonObject answer{{QStringLiteral("contacts"), entries}, {QStringLiteral("social"), entries}};
    Fixture f(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    // Created before the page, so it is already running when the window is built and the answer
    // arrives.
    testsupport::StallWatch watch;
    QVERIFY(f.start());
    QTRY_COMPARE_WITH_TIMEOUT(f.cards().size(), 6, kWaitMs);
    QCOMPARE_LT(watch.longestMsOnceShown(*f.layers), testsupport::StallWatch::kAnswerWithinMs);

    QCOMPARE(f.titles().first(), shownLine(text));
    ContactCard *card = f.cards().first();
    // The expected text is made with shownLine(), so the test does not repeat the length at which
    // a text is cut.
    QCOMPARE(card->findChild<KitLabel *>(QStringLiteral("contactValue"))->text(), shownLine(text));
    // The entries have no address, so the tap copies, and the comparison below is with the full
    // text and not the cut one on the card.
    Fixture::tap(card);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void TestSupportScreen::hugeErrorTextKeepsThePageAnswering()
{
    Fixture f;
    // The text of a refused request comes from the server and reaches the page, so its length is
    // as unbounded as that of a contact.
    f.server.on("GET", "/support", ScriptedAnswer::error(400, testsupport::hugeWords()));
    testsupport::StallWatch watch;
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE_LT(watch.longestMsOnceShown(*f.layers), testsupport::StallWatch::kAnswerWithinMs);
    ErrorState *error = f.shown<ErrorState>();
    QVERIFY(error);
    // Only the displayed message is cut; the screen keeps the whole text in error(), as the next
    // check shows.
    QCOMPARE(error->message(), shownLine(testsupport::hugeWords()));
    QCOMPARE(f.screen->error(), std::optional<QString>(testsupport::hugeWords()));
}

void TestSupportScreen::renderScreens()
{
    // A mixed list for the pictures: entries with and without a value, an address too long for one
    // line, a title alone and a long handle. Entries without a value show their address in its
    // place.
    const QByteArray every =
        R"({"contacts":[)"
        R"({"label":"تلفن پشتیبانی","href":"tel:+982191001234","value":"+98 21 9100 1234"},)"
        R"({"title":"ایمیل","url":"mailto:help@tarovel.example","handle":"help@tarovel.example"},)"
        R"({"label":"پیام‌رسان بله","url":"https://ble.ir/tarovel_support","value":"@tarovel_support"}],)"
        R"("social":[)"
        R"({"label":"کانال تلگرام","url":"https://t.me/tarovel_official_channel"},)"
        R"({"label":"اینستاگرام","url":"https://www.instagram.com/tarovel.panel","value":"@tarovel.panel"},)"
        R"({"label":"یوتیوب","url":"https://youtube.com/@tarovel"},)"
        R"({"label":"آپارات","url":"https://www.aparat.com/tarovel"},)"
        R"({"label":"واتس‌اپ","url":"https://wa.me/989121234567","value":"+98 912 123 4567"},)"
        R"({"label":"وب‌سایت","url":"https://tarovel.example/support/a/very/long/path/that/does/not/fit/on/one/line/of/the/card"},)"
        R"({"label":"بدون لینک"},)"
        R"({"title":"شناسهٔ بلند","handle":"@tarovel_support_official_channel_for_everyone_everywhere"}]})";

    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {kNarrow, kWide}) {
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            // QVERIFY leaves only this lambda, so a failed picture is reported and the loop goes
            // on with the next. The script runs before start(), in time for the first request.
            auto render = [&](const QString &state, auto script) {
                Fixture f;
                script(f);
                QVERIFY(f.start(size));
                QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
                QTest::qWait(200);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("support-%1-%2").arg(state, tag)));
                // A list longer than the window gets a second picture scrolled to its end, such as
                // support-list-end-dark-420. A page that fits has a scroll maximum of 0 and is
                // saved once.
                if (PageBody *body = f.shown<PageBody>(); body && body->verticalScrollBar()->maximum() > 0) {
                    body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
                    QTest::qWait(50);
                    QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("support-%1-end-%2").arg(state, tag)));
                }
            };
            render(QStringLiteral("list"), [&](Fixture &f) { f.serve(every); });
            // An answer with neither list is valid and means that there are no contacts.
            render(QStringLiteral("empty"), [](Fixture &f) { f.serve("{}"); });
            render(QStringLiteral("error"), [](Fixture &f) { f.server.close(); });
        }
    }
}

// The tests create widgets, so main() has to set up a QApplication before the first slot runs.
QTEST_MAIN(TestSupportScreen)
#include "tst_support_screen.moc"
