/*
 * Checks how an offer card lays itself out, reacts to input and takes new content, in
 * right-to-left layout. Most tests start from the full gift content, drop parts or swap actions,
 * and hand the result to a fixture that shows the card in a window at a chosen width. They then
 * read child rectangles in card coordinates and compare them with fixed paddings and gaps, or send
 * clicks and keys and count what ran. The final test lays three cards in a grid and saves
 * pictures. The palette is application-wide, so it goes back to light after each test.
 */
#include "client/ui/app_fonts.h"
#include "client/ui/app_palette.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/offer_card.h"
#include "client/ui/responsive_grid.h"
#include "tests/support/backdrop.h"
#include "tests/support/screens.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

using namespace tarovel;

namespace {

// Margin between the window edge and the card on each side. Rectangles from inCard() do not
// include it.
constexpr int kPad = 20;

const QString kGiftPrimary = QStringLiteral("فعال\u200cسازی");
const QString kGiftSecondary = QStringLiteral("اضافه به اشتراک فعلی");

// Fills in every part that the tests later take away, so a test only has to reset what it wants
// gone. The empty lambdas matter: they are non-null actions, and a button whose action is null is
// disabled.
OfferCard::Content giftOffer()
{
    OfferCard::Content c;
    c.icon = Icon::cardGiftcard;
    c.eyebrow = QStringLiteral("سارا برای شما هدیه فرستاده");
    c.title = QStringLiteral("تلگرام پرمیوم · ۹۰ روز");
    c.quote = QStringLiteral("«تولدت مبارک! امیدوارم سال خیلی خوبی داشته باشی»");
    c.footnote = QStringLiteral("مهلت فعال\u200cسازی: ۱۵ آبان ۱۴۰۳");
    c.primaryLabel = kGiftPrimary;
    c.primaryAction = [] {};
    c.secondaryLabel = kGiftSecondary;
    c.secondaryAction = [] {};
    return c;
}

// Unlike the gift, this one sets no footnote and has a quote long enough to wrap.
// showsTheGivenParts_data() borrows that quote for its wrapping row.
OfferCard::Content invitation()
{
    OfferCard::Content c;
    c.icon = Icon::badge;
    c.eyebrow = QStringLiteral("دعوت به سازمان");
    c.title = QStringLiteral("شرکت نرم\u200cافزاری آینده");
    c.quote = QStringLiteral(
        "با پذیرش دعوت، از اکانت اختصاصی این سازمان استفاده خواهید کرد. مدیر سازمان نام و شمارهٔ شما و همهٔ "
        "گفت\u200cوگوهایی را که روی اکانت سازمان انجام می\u200cدهید می\u200cبیند و می\u200cتواند بخش\u200cهایی را "
        "برای شما غیرفعال کند. اشتراک\u200cهای شخصی شما در دسترس سازمان نیست.");
    c.primaryLabel = QStringLiteral("پذیرش دعوت");
    c.primaryAction = [] {};
    c.secondaryLabel = QStringLiteral("رد دعوت");
    c.secondaryAction = [] {};
    return c;
}

// One card in a right-to-left window, laid out at the given card width, on
// the page background so the card's glow shows too.
struct Shown
{
    // Owns the card as its parent, so the card goes when this goes. A card deleted earlier takes
    // itself off the parent's child list, so nothing is deleted twice.
    testsupport::Backdrop top;
    OfferCard *card;

    // The width is the card's, not the window's: 600 gives a window 600 + 2 * 20 = 640 wide.
    explicit Shown(OfferCard::Content content, int width = 600)
    {
        top.setLayoutDirection(Qt::RightToLeft);
        card = new OfferCard(std::move(content), &top);
        resize(width);
        top.show();
    }

    // No layout manages the card here, so its rectangle is set by hand. The height is what the
    // card asks for at this width, which lets the tests treat any missing space as the card's own
    // mistake.
    void resize(int width)
    {
        top.resize(width + 2 * kPad, card->heightForWidth(width) + 2 * kPad);
        card->setGeometry(kPad, kPad, width, card->heightForWidth(width));
    }

    // Gives the rectangle relative to the card's top left corner. QRect's right() and bottom()
    // name the last pixel inside, one less than left + width or top + height, hence the +1 and -1
    // in the checks below.
    QRect inCard(const QWidget *w) const { return QRect(w->mapTo(card, QPoint(0, 0)), w->size()); }
};

// Reads the text from the KitLabel inside the button. A button without one yields an empty string,
// so a comparison with a real label fails instead of crashing.
QString shownLabel(const QWidget *button)
{
    const auto *label = button->findChild<KitLabel *>();
    return label ? label->text() : QString();
}

// Every text gets the height its lines need at its width: nothing is cut.
void verifyNothingCut(const OfferCard *card)
{
    // The search goes through all depths, so button labels are covered as well. Parts that are
    // left out keep their labels as hidden widgets, whose size means nothing, so they are skipped.
    for (const KitLabel *label : card->findChildren<KitLabel *>()) {
        if (!label->isVisible())
            continue;
        // A failing QVERIFY in this helper marks the test as failed but returns only from the
        // helper; the calling test runs on.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        // The last pixel row of a label must lie above the 20 padding. In a card 200 high, rows
        // 180 to 199 are padding, so bottom() may be 179 at most.
        QVERIFY(QRect(label->mapTo(card, QPoint(0, 0)), label->size()).bottom() < card->height() - 20);
    }
}

} // namespace

class TestOfferCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        registerAppFonts();
        QApplication::setFont(KitLabel::kitFont(14, 400));
    }

    // Qt Test calls this after every data row, also after a failed one, so a dark row of screens()
    // cannot colour the next test.
    void cleanup() { AppPalette::apply(Brightness::light); }

    // A missing quote is given as an empty string, while the footnote and the secondary label are
    // optionals that get reset; hence one text column and two flags.
    void showsTheGivenParts_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<bool>("hasFootnote");
        QTest::addColumn<bool>("hasSecondary");
        QTest::newRow("everything") << QStringLiteral("«به امید دیدار»") << true << true;
        QTest::newRow("empty quote is left out") << QString() << true << true;
        QTest::newRow("no footnote") << QStringLiteral("«به امید دیدار»") << false << true;
        QTest::newRow("primary alone") << QStringLiteral("«به امید دیدار»") << true << false;
        QTest::newRow("bare") << QString() << false << false;
        QTest::newRow("long quote wraps") << invitation().quote << true << true;
    }

    void showsTheGivenParts()
    {
        QFETCH(QString, quote);
        QFETCH(bool, hasFootnote);
        QFETCH(bool, hasSecondary);
        OfferCard::Content content = giftOffer();
        content.quote = quote;
        if (!hasFootnote)
            content.footnote.reset();
        if (!hasSecondary)
            content.secondaryLabel.reset();
        // The content is copied here, so it stays usable below as the source of the expected
        // texts.
        Shown shown(content);
        OfferCard *card = shown.card;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.top));

        QCOMPARE(toString(card->variant()), toString(CardVariant::brand));
        QCOMPARE(card->radius(), 28.0);
        QCOMPARE(card->iconBox()->icon(), Icon::cardGiftcard);
        QCOMPARE(card->eyebrowLabel()->text(), content.eyebrow);
        QCOMPARE(card->titleLabel()->text(), content.title);
        // Both the card's own answer and the label's real visibility are checked, since one could
        // change without the other. isVisible() also needs the window to be shown.
        QCOMPARE(card->showsQuote(), !quote.isEmpty());
        QCOMPARE(card->quoteLabel()->isVisible(), !quote.isEmpty());
        QCOMPARE(card->showsFootnote(), hasFootnote);
        QCOMPARE(card->footnoteLabel()->isVisible(), hasFootnote);
        QCOMPARE(shownLabel(card->primaryButton()), kGiftPrimary);
        QCOMPARE(card->showsSecondary(), hasSecondary);
        QCOMPARE(card->secondaryButton()->isVisible(), hasSecondary);
        if (!quote.isEmpty())
            QCOMPARE(card->quoteLabel()->text(), quote);
        if (hasFootnote)
            QCOMPARE(card->footnoteLabel()->text(), *content.footnote);
        if (hasSecondary)
            QCOMPARE(shownLabel(card->secondaryButton()), kGiftSecondary);
        verifyNothingCut(card);

        // The texts stack with 2 under the eyebrow and 6 above each note; a
        // left-out part leaves no gap behind.
        const QRect eyebrow = shown.inCard(card->eyebrowLabel());
        const QRect title = shown.inCard(card->titleLabel());
        // The rectangles touch with no gap between them. The spacing is inside each label as its
        // top margin, so hiding a label removes its spacing too.
        QCOMPARE(title.top(), eyebrow.bottom() + 1);
        QCOMPARE(card->titleLabel()->contentsMargins().top(), 2);
        // Moves down to the lowest visible text. With neither note shown it stays at the title,
        // and the button row is then measured from there.
        QRect last = title;
        for (KitLabel *note : {card->quoteLabel(), card->footnoteLabel()}) {
            if (!note->isVisible())
                continue;
            const QRect r = shown.inCard(note);
            QCOMPARE(r.top(), last.bottom() + 1);
            QCOMPARE(note->contentsMargins().top(), 6);
            last = r;
        }
        // 18 between the text row and the buttons, 20 padding below them.
        const QRect row = shown.inCard(card->iconBox()).united(eyebrow).united(last);
        const QRect primary = shown.inCard(card->primaryButton());
        // If the row's last pixel is at y 99, the buttons start at 100 + 18 = 118.
        QCOMPARE(primary.top(), row.bottom() + 1 + 18);
        QCOMPARE(card->height() - 1 - primary.bottom(), 20);
    }

    // At width 600 the last pixel inside the padding is 600 - 1 - 20 = 579. The 48 wide tile then
    // covers 532 to 579, and the text column ends at 532 - 1 - 14 = 517.
    void placesFromTheStartSide()
    {
        Shown shown(giftOffer(), 600);
        OfferCard *card = shown.card;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.top));

        // Right to left: the icon tile at the right, inside the 20 padding.
        const QRect box = shown.inCard(card->iconBox());
        QCOMPARE(box.size(), QSize(48, 48));
        QCOMPARE(box.right(), 600 - 1 - 20);
        // Only a lower bound, because this test does not fix where the tile sits vertically beside
        // the text.
        QVERIFY(box.top() >= 20);
        // The text column takes the rest of the row, 14 from the tile.
        const QRect eyebrow = shown.inCard(card->eyebrowLabel());
        QCOMPARE(eyebrow.right(), box.left() - 1 - 14);
        QCOMPARE(eyebrow.left(), 20);

        // The buttons run from the right edge, primary first, 8 apart.
        const QRect primary = shown.inCard(card->primaryButton());
        const QRect secondary = shown.inCard(card->secondaryButton());
        QCOMPARE(primary.right(), 600 - 1 - 20);
        QCOMPARE(secondary.right(), primary.left() - 1 - 8);
        QCOMPARE(secondary.top(), primary.top());
        // Padding 22 x 14 around a 14 px label gives the theme's 48 height.
        QCOMPARE(primary.height(), 48);
        const QRect label = shown.inCard(card->primaryButton()->findChild<KitLabel *>());
        QCOMPARE(primary.right() - label.right(), 22);
        QCOMPARE(label.left() - primary.left(), 22);
    }

    void buttonsWrapWhenTheRowIsFull_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("wide") << 600 << false;
        QTest::newRow("narrow") << 240 << true;
        QTest::newRow("narrower than a button") << 170 << true;
    }

    void buttonsWrapWhenTheRowIsFull()
    {
        QFETCH(int, width);
        QFETCH(bool, wraps);
        Shown shown(giftOffer(), width);
        OfferCard *card = shown.card;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.top));

        QWidget *primary = card->primaryButton();
        QWidget *secondary = card->secondaryButton();
        // Room left between the side paddings: 560, 200 and 130 for the three rows of data.
        const int inner = width - 2 * 20;
        // Checks the table itself against the real button widths. If a font or label change made
        // the buttons fit at 240, this line would fail first and show that the row no longer tests
        // wrapping.
        QCOMPARE(wraps, primary->sizeHint().width() + 8 + secondary->sizeHint().width() > inner);
        const QRect a = shown.inCard(primary);
        const QRect b = shown.inCard(secondary);
        if (!wraps) {
            QCOMPARE(b.top(), a.top());
            QCOMPARE(b.right(), a.left() - 1 - 8);
            return;
        }
        // A new run, 8 below, again from the start side.
        QCOMPARE(b.top(), a.bottom() + 1 + 8);
        QCOMPARE(a.right(), width - 1 - 20);
        QCOMPARE(b.right(), width - 1 - 20);
        // Nothing runs past the padding: a button too wide shrinks and its label wraps.
        for (const QRect &r : {a, b}) {
            QVERIFY(r.left() >= 20);
            QVERIFY(r.width() <= inner);
        }
        const int labelHeight = secondary->findChild<KitLabel *>()->height();
        // The 28 is the padding of 14 above and below the label. A label 20 high gives 48, while
        // one wrapped to 40 gives 68; the minimum of 48 holds for anything shorter.
        QCOMPARE(b.height(), std::max(48, labelHeight + 28));
        // The card grows to hold the second run.
        QCOMPARE(card->height() - 1 - b.bottom(), 20);
        verifyNothingCut(card);
    }

    void buttonsRunTheirActions()
    {
        // The actions capture these counters by reference, so the counters are declared before the
        // card's window and outlive it.
        int primary = 0, secondary = 0;
        OfferCard::Content content = giftOffer();
        content.primaryAction = [&] { ++primary; };
        content.secondaryAction = [&] { ++secondary; };
        Shown shown(content);
        OfferCard *card = shown.card;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.top));

        QTest::mouseClick(card->primaryButton(), Qt::LeftButton);
        QCOMPARE(primary, 1);
        QCOMPARE(secondary, 0);
        QTest::mouseClick(card->secondaryButton(), Qt::LeftButton);
        QCOMPARE(primary, 1);
        QCOMPARE(secondary, 1);

        // The keyboard reaches them too.
        card->secondaryButton()->setFocus();
        QTest::keyClick(card->secondaryButton(), Qt::Key_Space);
        QCOMPARE(secondary, 2);
        card->primaryButton()->setFocus();
        QTest::keyClick(card->primaryButton(), Qt::Key_Return);
        QCOMPARE(primary, 2);

        // A press that leaves the button before release runs nothing.
        QWidget *button = card->primaryButton();
        QTest::mousePress(button, Qt::LeftButton);
        // The point is in the button's own coordinates, so (-10, -10) lies outside its top left
        // corner.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-10, -10));
        QCOMPARE(primary, 2);
    }

    void withoutAnActionAButtonIsDisabled()
    {
        int secondary = 0;
        OfferCard::Content content = giftOffer();
        // Only the action is removed. The label stays, so the button is still shown but cannot be
        // pressed.
        content.primaryAction = nullptr;
        content.secondaryAction = [&] { ++secondary; };
        Shown shown(content);
        OfferCard *card = shown.card;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.top));

        QTest::mouseClick(card->primaryButton(), Qt::LeftButton);
        QVERIFY(!card->primaryButton()->isEnabled());
        QVERIFY(card->secondaryButton()->isEnabled());
        // Both buttons carry a graphics effect the whole time; only its enabled flag switches, and
        // it is on exactly when the button is disabled.
        QVERIFY(card->primaryButton()->graphicsEffect()->isEnabled());
        QVERIFY(!card->secondaryButton()->graphicsEffect()->isEnabled());

        // Busy over: the same buttons come back in place.
        int primary = 0;
        QWidget *before = card->primaryButton();
        content.primaryAction = [&] { ++primary; };
        card->setContent(content);
        // The pointer must be the same, since a button rebuilt by setContent() would lose state
        // such as focus.
        QCOMPARE(card->primaryButton(), before);
        QTest::mouseClick(card->primaryButton(), Qt::LeftButton);
        QCOMPARE(primary, 1);
        // Still zero after both clicks on the primary button, so neither the disabled nor the
        // enabled one set off the other action.
        QCOMPARE(secondary, 0);
    }

    // Focus serves as the probe: if new content rebuilt the secondary button, the focus would be
    // lost with the old widget.
    void updatesInPlace()
    {
        Shown shown(giftOffer());
        OfferCard *card = shown.card;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.top));
        QWidget *secondary = card->secondaryButton();
        secondary->setFocus();
        QVERIFY(secondary->hasFocus());

        OfferCard::Content next = giftOffer();
        next.title = QStringLiteral("یوتیوب پرمیوم · ۳۰ روز");
        next.quote.clear();
        card->setContent(next);
        QCOMPARE(card->titleLabel()->text(), next.title);
        QVERIFY(!card->showsQuote());
        QCOMPARE(card->secondaryButton(), secondary);
        QVERIFY(secondary->hasFocus());

        next.secondaryLabel.reset();
        card->setContent(next);
        QVERIFY(!card->showsSecondary());
        // After being hidden, the button must come back visible and with the new text, not the one
        // it had before.
        next.secondaryLabel = QStringLiteral("رد دعوت");
        card->setContent(next);
        QVERIFY(card->secondaryButton()->isVisible());
        QCOMPARE(shownLabel(card->secondaryButton()), QStringLiteral("رد دعوت"));
    }

    void anActionMayRemoveTheCard()
    {
        Shown shown(giftOffer());
        QPointer<OfferCard> card = shown.card;
        OfferCard::Content content = giftOffer();
        // The card is deleted while its own button is still handling the click, so the code after
        // the callback must not touch the card or the button. The action is set after construction
        // because it needs the card's pointer.
        content.primaryAction = [&] { delete card.data(); };
        card->setContent(content);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.top));
        QTest::mouseClick(card->primaryButton(), Qt::LeftButton);
        // QPointer turns null when the object is destroyed, which proves the action really ran.
        QVERIFY(!card);
    }

    void screens_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("light 1180") << false << 1180;
        QTest::newRow("dark 1180") << true << 1180;
        QTest::newRow("light 420") << false << 420;
        QTest::newRow("dark 420") << true << 420;
        // Narrow enough for the gift card's buttons to wrap.
        QTest::newRow("light 300") << false << 300;
    }

    // Cards as the gift and organisation pages show them: in a grid of tiles
    // at least 340 wide, 16 apart.
    void screens()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        AppPalette::apply(dark ? Brightness::dark : Brightness::light);

        testsupport::Backdrop page;
        page.setLayoutDirection(Qt::RightToLeft);
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 22, 16, 28);
        auto *tiles = new QWidget;
        // At 1180 the side margins leave 1148, and three tiles need 3 * 340 + 2 * 16 = 1052, so
        // there is room for a row of three. At 420 only 388 is left, too little for two, and at
        // 300 the 268 left is below even one tile's minimum.
        auto *grid = new ResponsiveGrid(340, 16, tiles);
        OfferCard::Content bare = giftOffer();
        bare.quote.clear();
        bare.footnote.reset();
        bare.secondaryLabel.reset();
        bare.eyebrow = QStringLiteral("علی برای شما هدیه فرستاده");
        bare.title = QStringLiteral("چت\u200cجی\u200cپی\u200cتی پلاس · ۳۰ روز");
        for (const OfferCard::Content &c : {giftOffer(), invitation(), bare})
            grid->addWidget(new OfferCard(c));
        column->addWidget(tiles);
        page.resize(width, page.heightForWidth(width));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Finding the cards under the tiles widget also shows that the grid took them as children,
        // which matters because they were created without a parent.
        const auto cards = tiles->findChildren<OfferCard *>();
        QCOMPARE(cards.size(), 3);
        for (const OfferCard *card : cards) {
            QVERIFY(tiles->rect().contains(card->geometry()));
            // Exact equality: a card beside a taller one must keep its own height and not be
            // stretched to the row's.
            QCOMPARE(card->height(), card->heightForWidth(card->width()));
            verifyNothingCut(card);
        }

        // The name holds palette and width, as in offer-card-dark-420, so the rows do not
        // overwrite one another's pictures.
        QVERIFY(testsupport::saveScreen(page, QStringLiteral("offer-card-%1-%2").arg(dark ? "dark" : "light").arg(width)));
    }
};

QTEST_MAIN(TestOfferCard)
#include "tst_offer_card.moc"
