/*
 * Checks that a page's column stays put whether or not the page overflows, and that its overlay
 * bar and its own vertical scroll bar keep the same value. Page builds and shows a window of
 * fixed-height cards, and the tests read the geometry back through bar() and cards(). One test
 * compares a page that fits with one that scrolls, in both layout directions. The other drives a
 * single page by wheel, by bar and by resize, so each step starts from the state the last one
 * left.
 */
#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/overlay_scroll_bar.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_card.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"

#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace tarovel;

namespace {

namespace st = tokens::pageBody;

// With the 14 px spacing a card takes 134 px: two need 268 px and fit a 700 px window, twelve need
// 1608 px and overflow it.
constexpr int kCardHeight = 120;

// A page body of cards in a window of the given size.
struct Page
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Built from window, so it must stay declared after it: members are initialised in declaration
    // order.
    PageBody *body = new PageBody(PageBody::kNarrow, window.get());

    Page(int width, int height, int cards, Qt::LayoutDirection direction)
    {
        window->setLayoutDirection(direction);
        window->resize(width, height);
        // The window has no layout, so the body gets its geometry by hand, here and again after a
        // later resize.
        body->setGeometry(window->rect());
        for (int i = 0; i < cards; ++i) {
            auto *card = new PanelCard;
            card->setFixedHeight(kCardHeight);
            body->addChild(card);
            body->addSpacing(14);
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }

    OverlayScrollBar *bar() const { return body->findChild<OverlayScrollBar *>(); }
    // Where the cards stand, in the page's coordinates.
    QRect cards() const
    {
        // Needs at least one card, since itemAt(0) is null in an empty layout.
        QWidget *first = body->column()->itemAt(0)->widget();
        // The height is always 1, so comparing two of these rects compares left edge, top edge and
        // width.
        return QRect(first->mapTo(body, QPoint(0, 0)), QSize(first->width(), 1));
    }
};

} // namespace

class TestPageBody : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::setUpPersianApplication();
        testsupport::applyTheme(Brightness::light);
    }

    void cleanupTestCase() { testsupport::resetTheme(); }

    void aScrollBarTakesNoRoomFromTheColumn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("phone width") << 420 << Qt::RightToLeft;
        // Centred in the window: the column used to move by half the bar.
        QTest::newRow("wide window") << 1000 << Qt::RightToLeft;
        QTest::newRow("left to right") << 420 << Qt::LeftToRight;
    }

    void aScrollBarTakesNoRoomFromTheColumn()
    {
        QFETCH(int, width);
        QFETCH(Qt::LayoutDirection, direction);

        Page fits(width, 700, 2, direction);
        Page scrolls(width, 700, 12, direction);
        // A window narrower than kNarrow plus both paddings gives its width less the paddings; a
        // wider one gives exactly kNarrow.
        const int column = std::min(width, PageBody::kNarrow + 2 * st::padH) - 2 * st::padH;
        QCOMPARE(fits.cards().width(), column);
        QCOMPARE(scrolls.cards(), fits.cards());

        QVERIFY(fits.bar() && scrolls.bar());
        QVERIFY(!fits.bar()->isVisible());
        QVERIFY(scrolls.bar()->isVisible());

        // The bar keeps to the side padding of the reading end, down the whole page.
        const QRect bar = scrolls.bar()->geometry().intersected(scrolls.body->rect());
        QCOMPARE(bar.height(), scrolls.body->height());
        if (direction == Qt::RightToLeft) {
            QCOMPARE(bar.left(), 0);
            QVERIFY2(bar.right() < st::padH, qPrintable(QString::number(bar.right())));
        } else {
            // QRect::right() is the last pixel inside, so a 420 px page ends at 419.
            QCOMPARE(bar.right(), width - 1);
            QVERIFY2(bar.left() >= width - st::padH, qPrintable(QString::number(bar.left())));
        }
        QVERIFY(testsupport::saveScreen(*scrolls.window, QStringLiteral("page-body-scrolling-%1-%2")
                                                             .arg(width)
                                                             .arg(direction == Qt::RightToLeft ? "rtl" : "ltr")));
    }

    void theBarAndThePageScrollTogether()
    {
        Page page(420, 600, 12, Qt::RightToLeft);
        QScrollBar *own = page.body->verticalScrollBar();
        OverlayScrollBar *bar = page.bar();
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), own->maximum());
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->pageStep(), own->pageStep());

        // A wheel turn over the page moves the bar.
        const QPoint centre = page.body->viewport()->rect().center();
        // The pixel delta is null and the angle delta is one notch towards the user, which scrolls
        // down from 0.
        QWheelEvent wheel(centre, page.body->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page.body->viewport(), &wheel);
        QVERIFY(own->value() > 0);
        QCOMPARE(bar->value(), own->value());

        // Dragging the bar moves the page.
        bar->setValue(bar->maximum());
        QCOMPARE(own->value(), own->maximum());

        // The page grows shorter than the window: the bar goes.
        page.window->resize(420, 2400);
        page.body->setGeometry(page.window->rect());
        QCoreApplication::processEvents();
        // Polls, because the bar may hide only after further events.
        QTRY_VERIFY(!bar->isVisible());
    }
};

QTEST_MAIN(TestPageBody)
#include "tst_page_body.moc"
