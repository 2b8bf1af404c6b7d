// The products page and its cards: what the user's subscriptions make of
// the catalogue, the button and badge tables, the looks of a failed or empty
// load, the silent reloads, the presale countdown and the review star.

#include "client/core/refresh_tick.h"
#include "client/store/product_card.h"
#include "client/store/products_page.h"
#include "client/store/review_dialog.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/icon_action.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/notice_box.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/panel_button.h"
#include "client/ui/section_header.h"
#include "client/ui/snackbar.h"
#include "client/ui/status_badge.h"
#include "tests/store/store_ui_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/sample_panel.h"
#include "tests/support/screens.h"

#include <QApplication>
#include <QJsonArray>
#include <QWheelEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTest>

#include <limits>

using namespace tarovel;
using namespace std::chrono_literals;
using storetest::kWaitMs;
using testsupport::ScriptedAnswer;

// Registers the column types of the tables below with QVariant. The optional is registered as a
// type of its own, because a row may expect no badge at all.
Q_DECLARE_METATYPE(tarovel::ProductCardInputs)
Q_DECLARE_METATYPE(tarovel::ProductButtonLook)
Q_DECLARE_METATYPE(std::optional<tarovel::ProductBadgeLook>)
Q_DECLARE_METATYPE(tarovel::PriceCellLook)

namespace {

const QString kTitle = QStringLiteral("محصولات");

// Fixed instants for the presale: the clock is the test's.
const QString kPresaleEnd = QStringLiteral("2030-01-10T12:00:00.000500Z");

// The text must be a valid time, as the parsed optional is dereferenced at once.
Instant at(const QString &iso)
{
    return *parseIsoInstant(iso);
}

// Goes through the real reader, so fields left out of the JSON get the same defaults as in an
// answer from the panel.
Subscription subscription(const QByteArray &json)
{
    return readSubscription(storetest::jsonObject(json));
}

// Opens the page against a test server with a clock the test sets and a sleep that ends at once.
// The three answers must be in place before open(), which starts the first load; after that a test
// changes an answer or the clock and watches the page react.
struct Fixture : storetest::StoreFixture
{
    // The page reads this through its clock function whenever it asks for the time, so assigning
    // to it moves the page's time without waiting.
    Instant now = at(QStringLiteral("2030-01-01T00:00:00Z"));
    // Turns null by itself when the page is destroyed, which loaded() relies on.
    QPointer<ProductsPage> products;
    int manageCalls = 0;

    explicit Fixture(const QByteArray &catalogue = "[]", const QByteArray &mine = "[]",
                     const QByteArray &reviewed = "[]")
    {
        serve(catalogue, mine, reviewed);
    }

    // Sets all three answers together. An argument left out becomes an empty list, so a later call
    // with only a catalogue also takes away the subscriptions and reviews served before. To change
    // one answer alone, tests call server.on() directly.
    void serve(const QByteArray &catalogue, const QByteArray &mine = "[]", const QByteArray &reviewed = "[]")
    {
        server.on("GET", "/products", ScriptedAnswer::json(200, catalogue));
        server.on("GET", "/subscriptions/me", ScriptedAnswer::json(200, mine));
        server.on("GET", "/reviews/mine/all", ScriptedAnswer::json(200, reviewed));
    }

    bool open(QSize size = QSize(420, 900))
    {
        ProductsPage::Options options;
        // Captures the fixture itself, so the fixture has to stay in place for as long as the page
        // may ask for the time.
        options.clock = [this] { return now; };
        // A coroutine that finishes immediately: pauses the page makes through this option take no
        // real time.
        options.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        // The second argument is what a card's manage button ends up calling; here it only counts.
        products = new ProductsPage(*api, [this] { ++manageCalls; }, std::move(options));
        return show(products, size);
    }

    // Says only that no visible load is running. Silent reloads don't set isLoading(), so tests of
    // those wait for their result instead.
    bool loaded() const { return products && !products->isLoading(); }

    ProductCard *card(const QString &id) const
    {
        // Looks through both grids, so a test can find a card without knowing on which side it was
        // put. An unknown id gives null.
        for (ProductCard *c : products->mainCards() + products->comingSoonCards())
            if (c->product().id == id)
                return c;
        return nullptr;
    }

    // Keeps the order of the cards, so that a comparison checks the order as well as the contents.
    QStringList ids(const QList<ProductCard *> &cards) const
    {
        QStringList out;
        for (ProductCard *c : cards)
            out << c->product().id;
        return out;
    }

    bool spinnerShown() const
    {
        // The page's layout is a stack of looks, and the spinner is up when the block with this
        // name is the current one. A layout of another kind gives false rather than a crash.
        auto *stack = qobject_cast<QStackedLayout *>(products->layout());
        return stack && stack->currentWidget()->objectName() == QLatin1String("loadingBlock");
    }

    // Finds the first T that isn't hidden within the page. The looks not in use stay in the widget
    // tree, so finding one there proves nothing; it has to be visible as well. Subclasses of T
    // match too.
    template<typename T>
    T *shown() const
    {
        for (T *w : products->findChildren<T *>())
            if (w->isVisibleTo(products))
                return w;
        return nullptr;
    }
};

// Builds what a card gets without a server or a page. The waiting subscription and the set of
// waited tiers are given separately, so a row can have one without the other.
ProductCardInputs inputs(const QByteArray &product, std::optional<QByteArray> waiting = std::nullopt,
                         int active = 0, QSet<QString> waitingTiers = {})
{
    ProductCardInputs in;
    in.product = storetest::product(product);
    // Left empty unless the row names a subscription, because the rules ask first whether there is
    // one.
    if (waiting)
        in.waiting = subscription(*waiting);
    in.activeCount = active;
    in.waitingTierIds = std::move(waitingTiers);
    return in;
}

// Has no plan id, so by itself it doesn't say which tier is waited for.
const QByteArray kWaitingSub = R"({"id":"w","status":"waiting","product":{"id":"p","name":"P"}})";
const QByteArray kWaitingPreorderSub =
    R"({"id":"w","status":"waiting","preorder":true,"product":{"id":"p","name":"P"}})";
// Only tier a can be bought. Tier b is cheaper but not out yet, so a rule that forgot to skip it
// would show.
const QByteArray kTwoTiers =
    R"({"id":"p","name":"P","tiers":[{"id":"a","price":100},{"id":"b","price":50,"comingSoon":true}]})";
// Neither tier can be bought, although the product itself is not marked as coming soon.
const QByteArray kTwoTiersBothSoon =
    R"({"id":"p","name":"P","tiers":[{"id":"a","comingSoon":true},{"id":"b","comingSoon":true}]})";

} // namespace

// The first group of slots checks the plain functions that turn product and subscriptions into
// button, badge, price and countdown. The second opens the page through Fixture and checks
// loading, reloading and what a click sets off.
class TestProductsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Needed above all after renderScreens(), which ends with the dark theme applied.
    void cleanup() { testsupport::resetTheme(); }

    void ownershipFromSubscriptions();
    void actionButton_data();
    void actionButton();
    void statusBadge_data();
    void statusBadge();
    void priceCell_data();
    void priceCell();
    void countdownText_data();
    void countdownText();

    void gridsSplitComingSoon();
    void noComingSoonSectionWithoutThem();
    void waitingCardShowsQueueOnly();
    void activeRowManages();
    void failedLoadShowsError_data();
    void failedLoadShowsError();
    void emptyCatalogue();
    void tickRetriesSilentlyKeepingErrorLook();
    void tickReloadsWithoutSpinner();
    void keyReloadsWithSpinner();
    void buyOpensCheckoutWithWaitingTiers();
    void reviewStarOnlyForOwnedUnreviewed();
    void failedReviewLookupOffersEveryOwned();
    void reviewRemovesStarAtOnce();
    void presaleEndReloadsOnce();
    void countdownShowsDaysAndClock();

    void renderScreens();
};

void TestProductsPage::ownershipFromSubscriptions()
{
    // p1 has two tiers marked as default, p2 has none and p3 has no tiers: the three cases for a
    // waiting subscription without a plan id.
    const QList<Product> catalogue = readProductList(QJsonDocument::fromJson(
        R"([{"id":"p1","name":"A","tiers":[{"id":"t1"},{"id":"t2","isDefault":true},{"id":"t3","isDefault":true}]},
            {"id":"p2","name":"B","tiers":[{"id":"u1"},{"id":"u2"}]},
            {"id":"p3","name":"C"}])").array());
    // s6 is both active and waiting, while s5 and s7 are neither.
    const QList<Subscription> mine = readSubscriptionList(QJsonDocument::fromJson(
        R"([{"id":"s1","isActive":true,"product":{"id":"p1","name":"A"}},
            {"id":"s2","status":"waiting","planId":"t1","product":{"id":"p1","name":"A"}},
            {"id":"s3","status":"waiting","product":{"id":"p1","name":"A"}},
            {"id":"s4","status":"waiting","product":{"id":"p2","name":"B"}},
            {"id":"s5","status":"paused","product":{"id":"p3","name":"C"}},
            {"id":"s6","isActive":true,"status":"waiting","product":{"id":"p1","name":"A"}},
            {"id":"s7","status":"expired","product":{"id":"p3","name":"C"}}])").array());

    const ProductOwnership owned = deriveOwnership(catalogue, mine);
    // s1 and s6: the active flag counts even when the status says waiting.
    QCOMPARE(owned.activeCount.value(QStringLiteral("p1")), 2);
    // The first waiting one in server order is the card's; every waiting one marks its tier.
    QCOMPARE(owned.waitingSubscription.value(QStringLiteral("p1")).id, QStringLiteral("s2"));
    // s2 names t1 in its plan id. s3 names none and falls to the default tier, the first of the
    // two marked ones, so t2 is in the set and t3 is not.
    QCOMPARE(owned.waitingTierIds.value(QStringLiteral("p1")), QSet<QString>({"t1", "t2"}));
    // Without a plan id and without a default tier, no tier is marked.
    QCOMPARE(owned.waitingSubscription.value(QStringLiteral("p2")).id, QStringLiteral("s4"));
    // p2 is still waited for, but the set has no entry for it, so none of its tiers would be
    // blocked from buying.
    QVERIFY(!owned.waitingTierIds.contains(QStringLiteral("p2")));
    // An active or a waiting subscription is enough to own a product; the paused and expired ones
    // of p3 are not.
    QVERIFY(owned.owns(QStringLiteral("p1")));
    QVERIFY(owned.owns(QStringLiteral("p2")));
    QVERIFY(!owned.owns(QStringLiteral("p3")));
}

// The rules in their order: the first that holds decides.
void TestProductsPage::actionButton_data()
{
    QTest::addColumn<ProductCardInputs>("in");
    QTest::addColumn<bool>("presale");
    QTest::addColumn<ProductButtonLook>("look");

    // Neither helper takes the state of the product; they only shorten the expected looks. An
    // enabled button has no icon in any row.
    const auto enabled = [](const char *label) { return ProductButtonLook{QString::fromUtf8(label), true, Icon::none}; };
    const auto disabled = [](const char *label, Icon icon = Icon::none) {
        return ProductButtonLook{QString::fromUtf8(label), false, icon};
    };

    // The set of waited tiers is empty here, so tier a still counts as open and the card offers it
    // despite the waiting subscription.
    QTest::newRow("waiting, another tier to buy")
        << inputs(kTwoTiers, kWaitingSub) << false << enabled("خرید پلن دیگر");
    // Tier a is waited for and b is not out yet, so nothing is left to buy and the button turns
    // into a notice of the wait.
    QTest::newRow("waiting, the only tier left is waited for")
        << inputs(kTwoTiers, kWaitingSub, 0, {QStringLiteral("a")}) << false << disabled("در انتظار تخصیص اکانت");
    // The words follow the subscription's own preorder flag, and this is the one look with an
    // icon. The running presale changes nothing.
    QTest::newRow("waiting preorder")
        << inputs(R"({"id":"p","name":"P","preorder":true})", kWaitingPreorderSub) << true
        << disabled("در انتظار تایید و تحویل", Icon::hourglassTop);
    // One active subscription is given as well, and the waiting one still decides.
    QTest::newRow("waiting beats coming soon")
        << inputs(R"({"id":"p","name":"P","comingSoon":true})", kWaitingSub, 1) << false
        << disabled("در انتظار تخصیص اکانت");
    // Owning two already doesn't open a product that is not out yet.
    QTest::newRow("coming soon beats active")
        << inputs(R"({"id":"p","name":"P","comingSoon":true})", std::nullopt, 2) << false << disabled("بزودی");
    // A product whose tiers are all coming soon is treated as coming soon itself.
    QTest::newRow("every tier coming soon") << inputs(kTwoTiersBothSoon, std::nullopt, 1) << false << disabled("بزودی");
    // There is no waiting subscription in these inputs, only a marked tier, so the rules for
    // waiting are passed over and the lack of an open tier decides.
    QTest::newRow("every tier waited for or soon")
        << inputs(kTwoTiers, std::nullopt, 0, {QStringLiteral("a")}) << false << disabled("بزودی");
    // An active subscription doesn't prevent another purchase; only the words change, and they win
    // over the words for tiers.
    QTest::newRow("active") << inputs(kTwoTiers, std::nullopt, 1) << false << enabled("خرید اشتراک دیگر");
    QTest::newRow("tiers") << inputs(kTwoTiers) << false << enabled("انتخاب پلن و خرید");
    QTest::newRow("one package") << inputs(R"({"id":"p","name":"P"})") << false << enabled("خرید");
    // The presale flag is on, but without preorder on the product it has no effect on the button.
    QTest::newRow("packages")
        << inputs(R"({"id":"p","name":"P","plans":[{"days":30},{"days":60}]})") << true << enabled("انتخاب پکیج و خرید");
    // Two packages are given too: the words for the presale win over those for choosing a package.
    QTest::newRow("preorder in presale")
        << inputs(R"({"id":"p","name":"P","preorder":true,"plans":[{"days":30},{"days":60}]})") << true
        << enabled("پیش\u200cخرید با قیمت ویژه");
    // The same kind of product once the presale is over: still for sale, without the special
    // price.
    QTest::newRow("preorder") << inputs(R"({"id":"p","name":"P","preorder":true})") << false
                              << enabled("پیش\u200cخرید");
}

void TestProductsPage::actionButton()
{
    QFETCH(ProductCardInputs, in);
    QFETCH(bool, presale);
    QFETCH(ProductButtonLook, look);
    // The label alone comes first, because a mismatch of two texts is printed in full.
    QCOMPARE(productActionButton(in, presale).label, look.label);
    QCOMPARE(productActionButton(in, presale), look);

    // The card shows what the table says: enabled ones are primary and buy.
    if (presale)
        in.product.presaleUntil = Instant{std::numeric_limits<qint64>::max() / 2};
    int bought = 0;
    ProductCardActions actions;
    // Captures a local counter by reference, so the counter is declared before the card and
    // outlives it.
    actions.onBuy = [&bought] { ++bought; };
    // The clock stands at the zero instant and a presale ends at half the largest 64-bit value.
    // That is far in the future, yet leaves room to subtract the two without overflow.
    ProductCard card(in, actions, [] { return Instant{}; });
    PanelButton *button = card.actionButton();
    QCOMPARE(button->label(), look.label);
    QCOMPARE(button->isInteractive(), look.enabled);
    // Primary and enabled go together: a button that can't be pressed must not look like the main
    // action.
    QCOMPARE(button->variant() == PanelButtonVariant::primary, look.enabled);
    QVERIFY(button->icon() == look.icon);
    // The card is never shown, so it gets a size by hand, with the height it asks for at that
    // width, before the click.
    card.resize(360, card.heightForWidth(360));
    QTest::mouseClick(button, Qt::LeftButton);
    // The click goes to disabled buttons too, and there it must not start a purchase.
    QCOMPARE(bought, look.enabled ? 1 : 0);
}

void TestProductsPage::statusBadge_data()
{
    QTest::addColumn<ProductCardInputs>("in");
    QTest::addColumn<bool>("presale");
    QTest::addColumn<std::optional<ProductBadgeLook>>("look");

    // Coming soon, preorder and a running presale all apply as well, and the waiting subscription
    // still wins.
    QTest::newRow("waiting first")
        << inputs(R"({"id":"p","name":"P","comingSoon":true,"preorder":true})", kWaitingSub) << true
        << std::optional(ProductBadgeLook{QStringLiteral("در صف انتظار"), Tone::warning, true, Icon::none});
    // The same product without the subscription: coming soon is next in rank, above the presale.
    QTest::newRow("coming soon")
        << inputs(R"({"id":"p","name":"P","comingSoon":true,"preorder":true})") << true
        << std::optional(ProductBadgeLook{QStringLiteral("بزودی"), Tone::neutral, false, Icon::none});
    QTest::newRow("presale")
        << inputs(R"({"id":"p","name":"P","preorder":true})") << true
        << std::optional(ProductBadgeLook{QStringLiteral("پیش\u200cفروش"), Tone::danger, false, Icon::localFireDepartment});
    // Differs from the row before only in the presale flag, which changes the words, the tone and
    // the icon.
    QTest::newRow("preorder")
        << inputs(R"({"id":"p","name":"P","preorder":true})") << false
        << std::optional(ProductBadgeLook{QStringLiteral("پیش\u200cخرید"), Tone::accent, false, Icon::none});
    // With a choice of tiers the product gets no presale or preorder badge, even though both flags
    // are on.
    QTest::newRow("tiers hide presale and preorder")
        << inputs(R"({"id":"p","name":"P","preorder":true,"tiers":[{"id":"a"},{"id":"b"}]})") << true
        << std::optional<ProductBadgeLook>();
    QTest::newRow("none") << inputs(R"({"id":"p","name":"P"})") << false << std::optional<ProductBadgeLook>();
}

void TestProductsPage::statusBadge()
{
    QFETCH(ProductCardInputs, in);
    QFETCH(bool, presale);
    QFETCH(std::optional<ProductBadgeLook>, look);
    // Presence is compared first, so the dereference below is reached only when both sides hold a
    // badge.
    QCOMPARE(productStatusBadge(in, presale).has_value(), look.has_value());
    if (look)
        QCOMPARE(*productStatusBadge(in, presale), *look);
}

void TestProductsPage::priceCell_data()
{
    QTest::addColumn<QByteArray>("product");
    QTest::addColumn<bool>("presale");
    QTest::addColumn<PriceCellLook>("look");

    // The open tiers cost 300000 and 250000, so the cell reads "from 250000". The tier at 100 is
    // not out yet and the product's own price of 5 is ignored.
    QTest::newRow("lowest open tier")
        << QByteArray(R"({"id":"p","name":"P","price":5,"tiers":[{"id":"a","price":300000},)"
                      R"({"id":"b","price":100,"comingSoon":true},{"id":"c","price":250000}]})")
        << false << PriceCellLook{QStringLiteral("قیمت پلن\u200cها"), QStringLiteral("از ۲۵۰٬۰۰۰ تومان"), std::nullopt};
    // With no open tier to take a price from, the cell falls back to the product's 90000 and keeps
    // the higher list price of 120000 beside it.
    QTest::newRow("every tier soon: the product's price")
        << QByteArray(R"({"id":"p","name":"P","price":90000,"listPrice":120000,)"
                      R"("tiers":[{"id":"a","comingSoon":true},{"id":"b","comingSoon":true}]})")
        << false << PriceCellLook{QStringLiteral("قیمت"), QStringLiteral("۹۰٬۰۰۰ تومان"), qint64(120000)};
    // A list price equal to the price is no reduction, so the last field stays empty.
    QTest::newRow("presale")
        << QByteArray(R"({"id":"p","name":"P","price":90000,"listPrice":90000})") << true
        << PriceCellLook{QStringLiteral("قیمت پیش\u200cفروش"), QStringLiteral("۹۰٬۰۰۰ تومان"), std::nullopt};
    // Above what 32 bits can hold; all ten digits must survive, in groups of three.
    QTest::newRow("big amount")
        << QByteArray(R"({"id":"p","name":"P","price":9999999999})") << false
        << PriceCellLook{QStringLiteral("قیمت"), QStringLiteral("۹٬۹۹۹٬۹۹۹٬۹۹۹ تومان"), std::nullopt};
}

void TestProductsPage::priceCell()
{
    QFETCH(QByteArray, product);
    QFETCH(bool, presale);
    QFETCH(PriceCellLook, look);
    QCOMPARE(productPriceCell(storetest::product(product), presale), look);
}

void TestProductsPage::countdownText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");

    // 183845 seconds: two days take 172800, and the remaining 11045 are 3 hours, 4 minutes and 5
    // seconds.
    QTest::newRow("days") << qint64(2 * 86400 + 3 * 3600 + 4 * 60 + 5) << QStringLiteral("۲ روز و ۰۳:۰۴:۰۵");
    // One second short of a day: the day part is left out instead of reading zero days.
    QTest::newRow("under a day") << qint64(86399) << QStringLiteral("۲۳:۵۹:۵۹");
    // The other side of that boundary: at exactly 86400 the day appears and the clock starts again
    // from zero.
    QTest::newRow("one day") << qint64(86400) << QStringLiteral("۱ روز و ۰۰:۰۰:۰۰");
    // A time already past is held at zero, so a late tick can't show a negative clock.
    QTest::newRow("ended") << qint64(-7) << QStringLiteral("۰۰:۰۰:۰۰");
}

void TestProductsPage::countdownText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(presaleCountdownText(seconds), text);
}

// The lower section is only for coming-soon products the user has nothing to do with; one that is
// owned or waited for stays in the main grid.
void TestProductsPage::gridsSplitComingSoon()
{
    Fixture f(R"([{"id":"a","name":"A"},
                 {"id":"soon-owned","name":"B","comingSoon":true},
                 {"id":"soon","name":"C","comingSoon":true},
                 {"id":"soon-waiting","name":"D","comingSoon":true}])",
              R"([{"id":"s1","isActive":true,"product":{"id":"soon-owned","name":"B"}},
                  {"id":"s2","status":"waiting","product":{"id":"soon-waiting","name":"D"}}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    // The main grid keeps the order of the catalogue: owned and waiting products are not moved to
    // the front.
    QCOMPARE(f.ids(f.products->mainCards()), QStringList({"a", "soon-owned", "soon-waiting"}));
    QCOMPARE(f.ids(f.products->comingSoonCards()), QStringList({"soon"}));
    auto *header = f.products->findChild<QWidget *>(QStringLiteral("comingSoonSection"))->findChild<SectionHeader *>();
    QVERIFY(header->isVisibleTo(f.products));

    // Ownership changes the place of the card but not its badge or button, which still say the
    // product is not for sale.
    ProductCard *owned = f.card(QStringLiteral("soon-owned"));
    QCOMPARE(owned->statusBadge()->label(), QStringLiteral("بزودی"));
    QCOMPARE(owned->actionButton()->label(), QStringLiteral("بزودی"));
    QVERIFY(!owned->actionButton()->isInteractive());
    // Here the waiting subscription also outranks coming soon on the card, in line with the button
    // and badge tables.
    ProductCard *waiting = f.card(QStringLiteral("soon-waiting"));
    QCOMPARE(waiting->statusBadge()->label(), QStringLiteral("در صف انتظار"));
    QCOMPARE(waiting->actionButton()->label(), QStringLiteral("در انتظار تخصیص اکانت"));
    QCOMPARE(f.products->body()->maxWidth(), PageBody::kWide);
}

void TestProductsPage::noComingSoonSectionWithoutThem()
{
    Fixture f(R"([{"id":"a","name":"A"},{"id":"b","name":"B"}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.products->mainCards().size(), 2);
    QVERIFY(f.products->comingSoonCards().isEmpty());
    // The section stays in the widget tree and is only hidden, so it is found by name and then
    // tested for being visible.
    QVERIFY(!f.products->findChild<QWidget *>(QStringLiteral("comingSoonSection"))->isVisibleTo(f.products));
}

void TestProductsPage::waitingCardShowsQueueOnly()
{
    // The JSON needs the presale end in two places, and one arg() call fills both %1 markers. That
    // end is nine days after the fixture's clock, so without the waiting subscription the first
    // card would show a countdown.
    Fixture f;
    f.serve(QStringLiteral(R"([{"id":"p","name":"P","preorder":true,"presaleUntil":"%1"},
                               {"id":"q","name":"Q","preorder":true,"presaleUntil":"%1",
                                "tiers":[{"id":"t1","title":"Pro","durationDays":45},{"id":"t2"}]}])")
                .arg(kPresaleEnd)
                .toUtf8(),
            R"([{"id":"s1","status":"waiting","product":{"id":"p","name":"P"}},
                {"id":"s2","status":"waiting","preorder":true,"planId":"t1","title":"Claude Pro",
                 "product":{"id":"q","name":"Q"}}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    ProductCard *queued = f.card(QStringLiteral("p"));
    QCOMPARE(queued->statusBadge()->label(), QStringLiteral("در صف انتظار"));
    // While the user waits, offers are out of place: no presale strip, no countdown behind it and
    // no preorder notice.
    QVERIFY(!queued->presaleStrip());
    QVERIFY(!queued->isCountdownRunning());
    QVERIFY(!queued->findChild<NoticeBox *>(QStringLiteral("preorderNotice")));
    auto *notice = queued->findChild<NoticeBox *>(QStringLiteral("queueNotice"));
    // The product is a preorder, but s1 has no preorder flag. The notice follows the subscription,
    // so it gets the ordinary words of the queue and the warning tone.
    QVERIFY(notice->tone() == Tone::warning);
    QCOMPARE(notice->paragraph(),
             QStringLiteral("پرداخت شما ثبت شد و در صف انتظار هستید. به\u200cمحض آزاد شدن ظرفیت، اکانت تخصیص داده "
                            "می\u200cشود و زمان اشتراک از همان لحظه شروع می\u200cشود (انتظار از اعتبار شما کم "
                            "نمی\u200cکند)."));

    // With tiers the notice names the subscription and counts its tier's days.
    auto *preorder = f.card(QStringLiteral("q"))->findChild<NoticeBox *>(QStringLiteral("queueNotice"));
    // s2 carries the preorder flag, hence the other tone and text. Its plan id t1 leads to the
    // tier with 45 days, the number in the paragraph, and its title opens the sentence.
    QVERIFY(preorder->tone() == Tone::info);
    QCOMPARE(preorder->paragraph(),
             QStringLiteral("Claude Pro: پیش\u200cخرید شما ثبت و پرداخت شد. اکانت در حال آماده\u200cسازی و تست است؛ "
                            "به\u200cمحض تایید، برای شما فعال می\u200cشود و ۴۵ روز اعتبار از همان لحظه شروع "
                            "می\u200cشود. مدت انتظار از اشتراک شما کم نمی\u200cشود."));
    // t1 is waited for, t2 is still to buy.
    QCOMPARE(f.card(QStringLiteral("q"))->actionButton()->label(), QStringLiteral("خرید پلن دیگر"));
}

void TestProductsPage::activeRowManages()
{
    // One active subscription for a, two for b and none for c.
    Fixture f(R"([{"id":"a","name":"A"},{"id":"b","name":"B"},{"id":"c","name":"C"}])",
              R"([{"id":"s1","isActive":true,"product":{"id":"a","name":"A"}},
                  {"id":"s2","isActive":true,"product":{"id":"b","name":"B"}},
                  {"id":"s3","isActive":true,"product":{"id":"b","name":"B"}}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    // A single one is written as a word; from the next card on, two is a digit.
    QCOMPARE(f.card(QStringLiteral("a"))->findChild<KitLabel *>(QStringLiteral("activeText"))->text(),
             QStringLiteral("یک اشتراک فعال از این سرویس دارید"));
    QCOMPARE(f.card(QStringLiteral("b"))->findChild<KitLabel *>(QStringLiteral("activeText"))->text(),
             QStringLiteral("۲ اشتراک فعال از این سرویس دارید"));
    // Without an active subscription the row is not built at all.
    QVERIFY(!f.card(QStringLiteral("c"))->findChild<QWidget *>(QStringLiteral("activeRow")));
    auto *manage = f.card(QStringLiteral("b"))->findChild<PanelButton *>(QStringLiteral("manageButton"));
    QCOMPARE(manage->label(), QStringLiteral("مدیریت"));
    QTest::mouseClick(manage, Qt::LeftButton);
    // The click reaches the function that was handed to the page, exactly once.
    QCOMPARE(f.manageCalls, 1);
}

// Names the one path that fails; the others keep their good answers.
void TestProductsPage::failedLoadShowsError_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("message");

    QTest::newRow("products refused") << "/products" << ScriptedAnswer::error(500, QStringLiteral("سرور خطا داد."))
                                      << QStringLiteral("سرور خطا داد.");
    // The products arrive intact in this row, yet the page shows the error: without the
    // subscriptions it couldn't tell what is owned.
    QTest::newRow("subscriptions unreadable") << "/subscriptions/me" << ScriptedAnswer::json(200, R"({"x":1})")
                                              << QStringLiteral("خطا در دریافت اطلاعات");
    // A product's id must be a text, and one unreadable product fails the whole catalogue.
    QTest::newRow("products unreadable") << "/products" << ScriptedAnswer::json(200, R"([{"id":5}])")
                                         << QStringLiteral("خطا در دریافت اطلاعات");
}

void TestProductsPage::failedLoadShowsError()
{
    QFETCH(QString, failing);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, message);
    Fixture f(R"([{"id":"a","name":"A"}])");
    // Replaces a single answer after the constructor has set all three, and before open() sends
    // the requests.
    f.server.on("GET", failing, answer);
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.products->error(), std::optional(message));
    ErrorState *error = f.shown<ErrorState>();
    QVERIFY(error);
    QCOMPARE(error->message(), message);
    // The error look uses the narrow column, while a page with cards uses the wide one.
    QCOMPARE(f.products->body()->maxWidth(), PageBody::kNarrow);
    QVERIFY(f.products->mainCards().isEmpty());
    // The heading stays above the error, so the user still sees which page failed.
    auto *header = f.shown<PageHeader>();
    QCOMPARE(header->title(), kTitle);

    // The retry loads again, with the spinner.
    f.serve(R"([{"id":"a","name":"A"}])");
    // The line before put good answers on all three paths, so whichever failed in this row now
    // succeeds.
    QTest::mouseClick(error->actionButton(), Qt::LeftButton);
    QVERIFY(f.spinnerShown());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.products->mainCards().size(), 1);
    // The old error widget may still exist; what matters is that it isn't visible any more.
    QVERIFY(!f.shown<ErrorState>());
}

void TestProductsPage::emptyCatalogue()
{
    Fixture f("[]");
    QVERIFY(f.open());
    QVERIFY(f.spinnerShown());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    EmptyState *empty = f.shown<EmptyState>();
    QVERIFY(empty);
    // A subclass would be found as an EmptyState as well, so this rules out that an error is being
    // shown as an empty catalogue.
    QVERIFY(!qobject_cast<ErrorState *>(empty));
    QCOMPARE(empty->title(), QStringLiteral("هنوز محصولی تعریف نشده"));
    QCOMPARE(empty->message(),
             QStringLiteral("به\u200cزودی اشتراک\u200cهای قابل خرید در این صفحه نمایش داده می\u200cشوند."));
}

void TestProductsPage::tickRetriesSilentlyKeepingErrorLook()
{
    Fixture f;
    // The first load has to fail, so this is set before the page is opened.
    f.server.on("GET", "/products", ScriptedAnswer::error(503, QStringLiteral("بعداً")));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QVERIFY(f.shown<ErrorState>());

    // Remembers a spinner seen at any change of the page. Polling now and then could miss a short
    // one.
    bool spinnerSeen = false;
    connect(f.products.data(), &ProductsPage::changed, f.products.data(),
            [&] { spinnerSeen = spinnerSeen || f.products->isLoading(); });
    // The message differs from the first one, so a silent retry that replaced the shown error
    // would be noticed. The delay keeps the request open for a while, giving a spinner time to
    // appear.
    ScriptedAnswer slow = ScriptedAnswer::error(503, QStringLiteral("هنوز نه"));
    slow.delayMs = 100;
    f.server.on("GET", "/products", slow);
    const int before = f.server.requestCount("GET", "/products");
    // Counts requests of every path, as waitForRequests() waits for a total and not for one path.
    const int seen = f.server.requests().size();
    refreshTick().bump();
    QVERIFY(f.server.waitForRequests(seen + 1));
    QCOMPARE(f.server.requestCount("GET", "/products"), before + 1);
    // Covers the 100 ms delay and leaves time for the page to handle the answer; nothing visible
    // is expected that could be waited for.
    QTest::qWait(300);
    QVERIFY(!spinnerSeen);
    // Still the message of the first load, not that of the retry.
    QCOMPARE(f.products->error(), std::optional(QStringLiteral("بعداً")));
    QVERIFY(f.shown<ErrorState>());

    // A silent retry that succeeds shows the catalogue.
    f.serve(R"([{"id":"a","name":"A"}])");
    refreshTick().bump();
    // Waits for the card itself. loaded() would be true straight away, since a silent reload
    // doesn't count as loading.
    QTRY_COMPARE_WITH_TIMEOUT(f.products->mainCards().size(), 1, kWaitMs);
    QVERIFY(!f.products->error());
    QVERIFY(!spinnerSeen);
}

void TestProductsPage::tickReloadsWithoutSpinner()
{
    Fixture f(R"([{"id":"a","name":"A"}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    // Kept as a pointer to check below that the reload reuses this card.
    ProductCard *first = f.card(QStringLiteral("a"));

    f.serve(R"([{"id":"a","name":"A2"},{"id":"b","name":"B"}])");
    ScriptedAnswer slow = ScriptedAnswer::json(200, R"([{"id":"a","name":"A2"},{"id":"b","name":"B"}])");
    // Keeps the answer out long enough for the spinner check to fall within the reload. The slow
    // answer replaces the one for the products alone, so it is set after serve().
    slow.delayMs = 200;
    f.server.on("GET", "/products", slow);
    refreshTick().bump();
    QVERIFY(!f.spinnerShown());
    QTRY_COMPARE_WITH_TIMEOUT(f.products->mainCards().size(), 2, kWaitMs);
    // The card of a product that stays is the same card, rebuilt.
    QCOMPARE(f.card(QStringLiteral("a")), first);
    QCOMPARE(first->findChild<KitLabel *>(QStringLiteral("productName"))->text(), QStringLiteral("A2"));

    // A silent failure leaves the page as it was.
    f.server.on("GET", "/products", ScriptedAnswer::error(500, QStringLiteral("x")));
    const int seen = f.server.requests().size();
    refreshTick().bump();
    // Makes sure the reload has really begun; otherwise the unchanged page would prove nothing.
    QVERIFY(f.server.waitForRequests(seen + 1));
    // Leaves time for the failed answer to be handled, as a silent failure gives no sign to wait
    // for.
    QTest::qWait(100);
    QCOMPARE(f.products->mainCards().size(), 2);
    // A page that already shows cards doesn't turn into an error page because of a background
    // reload.
    QVERIFY(!f.products->error());
}

void TestProductsPage::keyReloadsWithSpinner()
{
    Fixture f(R"([{"id":"a","name":"A"}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    f.layers->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.layers.get()));
    // Taken just before the key, so the checks count only what the key and the wheel cause.
    const int before = f.server.requestCount("GET", "/products");
    QTest::keyClick(f.layers.get(), Qt::Key_F5);
    QVERIFY(f.spinnerShown());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    // Exactly one more request: a key press must not start two loads.
    QCOMPARE(f.server.requestCount("GET", "/products"), before + 1);

    // A wheel turn past the top of the page.
    PageBody *body = f.products->body();
    const QPointF at = body->viewport()->rect().center();
    // A turn of 240 is two ordinary wheel steps of 120, and the positive sign means upwards. The
    // page stands at its top, so there is nothing left to scroll and the turn counts as a pull.
    QWheelEvent wheel(at, body->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered at once and not queued, so the spinner can be checked on the next line.
    QApplication::sendEvent(body->viewport(), &wheel);
    QVERIFY(f.spinnerShown());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.server.requestCount("GET", "/products"), before + 2);
}

void TestProductsPage::buyOpensCheckoutWithWaitingTiers()
{
    // The subscription waits for t1 by its plan id, which leaves t2 to buy and so keeps the card's
    // button enabled.
    Fixture f(R"([{"id":"q","name":"Q","tiers":[{"id":"t1","title":"Pro"},{"id":"t2","title":"Max"}]}])",
              R"([{"id":"s2","status":"waiting","planId":"t1","product":{"id":"q","name":"Q"}}])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QTest::mouseClick(f.card(QStringLiteral("q"))->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet(), kWaitMs);
    // The checkout counts as busy for as long as its sheet is open.
    QVERIFY(f.products->checkout()->busy());
    const QList<OptionTile *> tiles = f.tiles();
    QCOMPARE(tiles.size(), 2);
    // The set of waited tiers has travelled from the page into the sheet: the first tile says it
    // is waited for and, below, offers nothing to press.
    QVERIFY(storetest::StoreFixture::tileTexts(tiles[0]).contains(QStringLiteral("در انتظار")));
    QVERIFY(!tiles[0]->hasAction());
    QVERIFY(tiles[1]->hasAction());
    // Closing the sheet must also end the checkout, or the busy state would outlast it.
    f.dismiss();
    QTRY_VERIFY_WITH_TIMEOUT(!f.products->checkout()->busy(), kWaitMs);
}

void TestProductsPage::reviewStarOnlyForOwnedUnreviewed()
{
    // One product for each case: owned, owned and reviewed, only waited for, and neither. The
    // third argument is the list of ids already reviewed.
    Fixture f(R"([{"id":"owned","name":"A"},{"id":"reviewed","name":"B"},{"id":"waiting","name":"C"},
                 {"id":"free","name":"D"}])",
              R"([{"id":"s1","isActive":true,"product":{"id":"owned","name":"A"}},
                  {"id":"s2","isActive":true,"product":{"id":"reviewed","name":"B"}},
                  {"id":"s3","status":"waiting","product":{"id":"waiting","name":"C"}}])",
              R"(["reviewed"])");
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QVERIFY(f.card(QStringLiteral("owned"))->reviewButton());
    QCOMPARE(f.card(QStringLiteral("owned"))->reviewButton()->toolTip(), QStringLiteral("ثبت نظر و امتیاز"));
    // A waiting subscription is enough to offer a review.
    QVERIFY(f.card(QStringLiteral("waiting"))->reviewButton());
    QVERIFY(!f.card(QStringLiteral("reviewed"))->reviewButton());
    QVERIFY(!f.card(QStringLiteral("free"))->reviewButton());
}

void TestProductsPage::failedReviewLookupOffersEveryOwned()
{
    Fixture f(R"([{"id":"a","name":"A"},{"id":"b","name":"B"}])",
              R"([{"id":"s1","isActive":true,"product":{"id":"a","name":"A"}}])");
    // Only the lookup of past reviews fails; products and subscriptions are fine.
    f.server.on("GET", "/reviews/mine/all", ScriptedAnswer::error(500, QStringLiteral("x")));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    // This lookup is optional for the page. When it fails, nothing counts as reviewed, so the star
    // appears on what is owned and still not on the rest.
    QVERIFY(!f.products->error());
    QVERIFY(f.card(QStringLiteral("a"))->reviewButton());
    QVERIFY(!f.card(QStringLiteral("b"))->reviewButton());
}

void TestProductsPage::reviewRemovesStarAtOnce()
{
    Fixture f(R"([{"id":"a","name":"A"}])", R"([{"id":"s1","isActive":true,"product":{"id":"a","name":"A"}}])");
    // Answers null, meaning there is no earlier review.
    f.server.on("GET", "/reviews/mine", ScriptedAnswer::json(200, "null"));
    f.server.on("POST", "/reviews", ScriptedAnswer::json(200, "{}"));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QTest::mouseClick(f.card(QStringLiteral("a"))->reviewButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.dialog(QStringLiteral("reviewDialog")), kWaitMs);
    // Taken before the submit, to show below that the star goes without the catalogue being
    // fetched again.
    const int loads = f.server.requestCount("GET", "/products");
    // The fixture finds dialogs by name and returns a general type. The cast is not checked, so
    // the name must belong to a ReviewDialog.
    auto *dialog = static_cast<ReviewDialog *>(f.dialog(QStringLiteral("reviewDialog")));
    // Submitted just as it opens: the test fills in nothing first.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!f.card(QStringLiteral("a"))->reviewButton(), kWaitMs);
    QCOMPARE(f.server.requestCount("GET", "/products"), loads);
    // The page keeps the id in its own set, which is how the star can go before any new answer
    // arrives.
    QVERIFY(f.products->reviewedProductIds().contains(QStringLiteral("a")));
    QCOMPARE(f.layers->currentSnack()->text(), QStringLiteral("نظرت ثبت شد. ممنون!"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.dialog(QStringLiteral("reviewDialog")), kWaitMs);
}

// The presale ends while the page is open: the strip reads zero and the
// page reloads, once; the reloaded product has no strip.
void TestProductsPage::presaleEndReloadsOnce()
{
    const QByteArray catalogue =
        QStringLiteral(R"([{"id":"m","name":"M","preorder":true,"presaleUntil":"%1"}])").arg(kPresaleEnd).toUtf8();
    // This catalogue is served for the reload as well, so whatever changes on the card after the
    // end comes from the clock and not from a different answer.
    Fixture f(catalogue);
    // Half a millisecond before the end: still open, to the microsecond.
    f.now = at(QStringLiteral("2030-01-10T11:59:58.000000Z"));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    ProductCard *card = f.card(QStringLiteral("m"));
    QVERIFY(card->isCountdownRunning());
    // 2.0005 seconds are left, and the strip shows whole seconds rounded down.
    QCOMPARE(storetest::withoutIsolates(card->countdownLabel()->text()), QStringLiteral("۰۰:۰۰:۰۲"));
    QCOMPARE(card->statusBadge()->label(), QStringLiteral("پیش\u200cفروش"));
    QCOMPARE(card->actionButton()->label(), QStringLiteral("پیش\u200cخرید با قیمت ویژه"));

    // A tenth of a millisecond left: zero on the strip, and no reload yet.
    f.now = at(QStringLiteral("2030-01-10T12:00:00.000400Z"));
    // Waits, because changing the clock tells the card nothing: it notices at its next look at the
    // time. The 0.0001 seconds left read as zero.
    QTRY_COMPARE_WITH_TIMEOUT(storetest::withoutIsolates(card->countdownLabel()->text()), QStringLiteral("۰۰:۰۰:۰۰"),
                              kWaitMs);
    // Zero on the strip is not yet the end: the countdown runs until the instant itself has
    // passed.
    QVERIFY(card->isCountdownRunning());
    const int before = f.server.requestCount("GET", "/products");

    QString shownAtReload;
    // The card is the context of the connection, so the handler goes away with it. It keeps the
    // text only from the first request for products, because the strip is gone after the reload.
    connect(&f.server, &testsupport::TestPanelServer::requestReceived, card,
            [&](const testsupport::RecordedRequest &request) {
                if (request.path == QLatin1String("/products") && shownAtReload.isEmpty() && card->countdownLabel())
                    shownAtReload = storetest::withoutIsolates(card->countdownLabel()->text());
            });
    // A tenth of a millisecond past the end. Together with the instant before, this shows that the
    // comparison is finer than a second or a millisecond.
    f.now = at(QStringLiteral("2030-01-10T12:00:00.000600Z"));
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requestCount("GET", "/products"), before + 1, kWaitMs);
    QCOMPARE(shownAtReload, QStringLiteral("۰۰:۰۰:۰۰"));
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    // The same card object has lived through the reload, so the pointer may be used below.
    QCOMPARE(f.card(QStringLiteral("m")), card);
    QVERIFY(!card->presaleStrip());
    QVERIFY(!card->isCountdownRunning());
    // The product is still a preorder, but the presale badge gives way to the plain one once the
    // end has passed.
    QCOMPARE(card->statusBadge()->label(), QStringLiteral("پیش\u200cخرید"));
    // The served product still carries the end that has passed, so a card that forgot it had
    // already asked would reload again in this time.
    QTest::qWait(1500);
    QCOMPARE(f.server.requestCount("GET", "/products"), before + 1);

    // A new end for the presale starts the countdown again.
    f.serve(QStringLiteral(R"([{"id":"m","name":"M","preorder":true,"presaleUntil":"2030-01-11T00:00:00Z"}])").toUtf8());
    // A silent reload brings in the new end while the clock stays where it was.
    refreshTick().bump();
    QTRY_VERIFY_WITH_TIMEOUT(card->presaleStrip(), kWaitMs);
    QVERIFY(card->isCountdownRunning());
    // The mark that stops a second reload belongs to one end. A new end clears it, so that this
    // presale can reload the page in its turn.
    QVERIFY(!card->reloadedOnce());
    // From 12:00:00.0006 to midnight is 11:59:59.9994, rounded down to the whole second.
    QCOMPARE(storetest::withoutIsolates(card->countdownLabel()->text()), QStringLiteral("۱۱:۵۹:۵۹"));
}

void TestProductsPage::countdownShowsDaysAndClock()
{
    // The product has no preorder flag: an end in the future is enough for the strip.
    Fixture f(QStringLiteral(R"([{"id":"m","name":"M","presaleUntil":"%1"}])").arg(kPresaleEnd).toUtf8());
    // Exactly 2 days, 3 hours, 4 minutes and 5 seconds before the end; both instants have the same
    // fraction, so no rounding is involved.
    f.now = at(QStringLiteral("2030-01-08T08:55:55.000500Z"));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    KitLabel *countdown = f.card(QStringLiteral("m"))->countdownLabel();
    // The invisible direction marks are taken out here, so that only the readable text is
    // compared.
    QCOMPARE(storetest::withoutIsolates(countdown->text()), QStringLiteral("۲ روز و ۰۳:۰۴:۰۵"));
    // Laid out left to right, with the clock an isolate of its own.
    QCOMPARE(countdown->layoutDirection(), Qt::LeftToRight);
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Without them the Persian words
    // beside the clock could affect the order in which its parts are laid out.
    QVERIFY(countdown->text().contains(QChar(0x2066) + QStringLiteral("۰۳:۰۴:۰۵") + QChar(0x2069)));
    QCOMPARE(f.card(QStringLiteral("m"))->findChild<KitLabel *>(QStringLiteral("presaleLabel"))->text(),
             QStringLiteral("تا پایان پیش\u200cفروش"));
}

void TestProductsPage::renderScreens()
{
    // Each theme is drawn at a narrow and a wide size, and the tag with both goes into the file
    // names so that no picture overwrites another.
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 900), QSize(1100, 900)}) {
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            // The sample panel's catalogue for its store account: every kind of card.
            {
                // Uses a client and window of its own instead of Fixture, because the answers come
                // from the sample panel and the page runs with its default options.
                testsupport::SamplePanel panel;
                QVERIFY(panel.listen());
                testsupport::ClientFixture client(panel.server().baseUrl(), {}, testsupport::ClientFixture::kTimeouts);
                // The session is stored before the page is made, since the page's first requests
                // already need it.
                client.memory->values.insert(
                    SettingsKeys::accessToken,
                    QString::fromLatin1(panel.createSession(QLatin1String(testsupport::SampleStore::kStorePhone))));
                WindowLayers layers;
                layers.resize(size);
                auto *page = new ProductsPage(*client.api, {});
                layers.pushPage(page);
                layers.show();
                QVERIFY(QTest::qWaitForWindowExposed(&layers));
                QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kWaitMs);
                QTest::qWait(300);
                QScrollBar *bar = page->body()->verticalScrollBar();
                int shot = 0;
                // Each step is 200 pixels less than the window's height, so neighbouring pictures
                // overlap. With a height of 900 and a maximum of 1500, y runs 0, 700, 1400, 2100;
                // the bar holds the last one at 1500, and the loop stops after that picture. A
                // page that fits gives a single one.
                for (int y = 0;; y += size.height() - 200) {
                    bar->setValue(y);
                    QTest::qWait(80);
                    QVERIFY(testsupport::saveScreen(layers, QStringLiteral("products-grid-%1-%2").arg(tag).arg(++shot)));
                    if (y >= bar->maximum())
                        break;
                }
            }
            // One card for every row of the button table.
            {
                // Uses the fixture and its fixed clock, so the countdown of b10 starts from the
                // same 2 days and 04:05:06 in each run. b6 is held twice and already reviewed, so
                // its card has a count but no star.
                Fixture f(R"([
                    {"id":"b1","name":"Claude","typeLabel":"هوش مصنوعی","tiers":[{"id":"t1","title":"Pro","price":950000},{"id":"t2","title":"Max","price":4200000}]},
                    {"id":"b2","name":"Claude Max","preorder":true,"description":"در انتظار تحویل پیش‌خرید."},
                    {"id":"b3","name":"Perplexity Pro","price":450000},
                    {"id":"b4","name":"Gemini Advanced","comingSoon":true,"price":990000},
                    {"id":"b5","name":"Claude Team","tiers":[{"id":"u1","comingSoon":true},{"id":"u2","comingSoon":true}],"price":1200000},
                    {"id":"b6","name":"ChatGPT Plus","price":890000,"listPrice":1100000},
                    {"id":"b7","name":"Grok","tiers":[{"id":"v1","price":300000},{"id":"v2","price":250000,"comingSoon":true}]},
                    {"id":"b8","name":"DeepSeek","price":0,"durationDays":7},
                    {"id":"b9","name":"ChatGPT Pro","plans":[{"days":30,"price":3900000},{"days":90,"price":10500000}],"price":3900000},
                    {"id":"b10","name":"Midjourney","preorder":true,"price":1350000,"listPrice":1600000,"presaleUntil":"2030-01-03T04:05:06Z"},
                    {"id":"b11","name":"Sora","preorder":true,"price":2100000,"durationDays":60}])",
                          R"([{"id":"s1","status":"waiting","planId":"t1","title":"Claude Pro","product":{"id":"b1","name":"Claude"}},
                              {"id":"s2","status":"waiting","preorder":true,"product":{"id":"b2","name":"Claude Max"}},
                              {"id":"s3","status":"waiting","product":{"id":"b3","name":"Perplexity Pro"}},
                              {"id":"s4","isActive":true,"product":{"id":"b4","name":"Gemini Advanced"}},
                              {"id":"s5","isActive":true,"product":{"id":"b6","name":"ChatGPT Plus"}},
                              {"id":"s6","isActive":true,"product":{"id":"b6","name":"ChatGPT Plus"}}])",
                          R"(["b6"])");
                QVERIFY(f.open(size));
                QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
                QTest::qWait(300);
                QScrollBar *bar = f.products->body()->verticalScrollBar();
                int shot = 0;
                for (int y = 0;; y += size.height() - 200) {
                    bar->setValue(y);
                    QTest::qWait(80);
                    QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("products-buttons-%1-%2").arg(tag).arg(++shot)));
                    if (y >= bar->maximum())
                        break;
                }
            }
            // The script gets the fixture before it is opened, so it can change the server ahead
            // of the first request. The state names the picture and also decides whether to wait
            // for the end of the load.
            auto render = [&](const QString &state, auto script) {
                Fixture f("[]");
                script(f);
                QVERIFY(f.open(size));
                // The loading picture must not wait for the load, so that state passes at once.
                QTRY_VERIFY_WITH_TIMEOUT(f.loaded() || state == QLatin1String("loading"), kWaitMs);
                QTest::qWait(200);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("products-%1-%2").arg(state, tag)));
            };
            render(QStringLiteral("empty"), [](Fixture &) {});
            // With the server closed there is no answer at all, unlike the error answers used in
            // the tests above.
            render(QStringLiteral("error"), [](Fixture &f) { f.server.close(); });
            render(QStringLiteral("loading"), [](Fixture &f) {
                ScriptedAnswer slow = ScriptedAnswer::json(200, "[]");
                // Far longer than the 200 ms before the picture is taken, so the spinner is still
                // up by then.
                slow.delayMs = 3000;
                f.server.on("GET", "/products", slow);
            });
        }
    }
}

QTEST_MAIN(TestProductsPage)
#include "tst_products_page.moc"
