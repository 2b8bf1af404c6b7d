/*
 * Lays out a side rail in a right-to-left window and checks that long user names neither widen it
 * nor spill out of it. Rail does the set-up in its constructor and returns once the window has
 * been waited for and pending events have run, so the tests measure a settled layout. One test
 * measures the label, its footer and the list for each name and height; the other changes the name
 * on a rail already on screen. The light theme is applied once for all tests and reset at the end.
 */
#include "client/shell/rail_item.h"
#include "client/shell/side_rail.h"
#include "client/ui/app_tokens.h"
#include "client/ui/kit_label.h"
#include "client/ui/overlay_scroll_bar.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace tarovel;

namespace {

constexpr QChar kEllipsis(0x2026);

// The full rail at the window's start, as the shell places it.
struct Rail
{
    // Must stay declared before rail, whose initialiser uses it: members are initialised in
    // declaration order.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window as its child, so it is never deleted here.
    SideRail *rail = new SideRail(window.get());

    Rail(const QString &name, int height)
    {
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(600, height);
        rail->setUserName(name);
        rail->setBadges(1, 2, 3, true);
        rail->setSelectedSection(2);
        // In a right-to-left window the start is the right side, so the rail's right edge meets
        // the window's at 600. The number has to match the width given to resize.
        rail->setGeometry(600 - SideRail::kFullWidth, 0, SideRail::kFullWidth, height);
        window->show();
        // Only warns, because a QVERIFY here would leave the constructor but not the test that
        // called it.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("rail window not exposed");
        // Lets posted layout requests run before sizes are read.
        QCoreApplication::processEvents();
    }

    // Searches by type alone, at any depth, so it relies on the rail holding a single scroll area.
    QScrollArea *list() const { return rail->findChild<QScrollArea *>(); }
};

} // namespace

class TestSideRail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::setUpPersianApplication();
        testsupport::applyTheme(Brightness::light);
    }

    void cleanupTestCase() { testsupport::resetTheme(); }

    void theNameStaysWithinTheRail_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("height");
        // Empty: shown whole; else the name is cut with an ellipsis after this.
        QTest::addColumn<QString>("keptUntilCut");

        QTest::newRow("short") << QStringLiteral("سارا محمدی") << 800 << QString();
        // Many words wrap onto the two lines and end in the label's own ellipsis.
        QTest::newRow("many words")
            << QStringLiteral("سارا محمدی رضایی اصفهانی نژاد پورمقدم تهرانی شیرازی کرمانی یزدی قزوینی گیلانی مازندرانی")
            << 800 << QString();
        // Joined by non-joiners: one word, wider than the rail.
        QTest::newRow("one long Persian word")
            << QStringLiteral("عبدالرحمن\u200cمحمدعلی\u200cزاده\u200cاصفهانی\u200cنژادی\u200cپورمقدم خیلی طولانی")
            << 800 << QStringLiteral("عبدالرحمن\u200cمحمدعلی");
        // The first word fits, so the cut has to fall inside the second. Only a prefix is
        // expected, which lets the exact cut shift with the font.
        QTest::newRow("a long Latin word after a short one")
            << QStringLiteral("Maximilian Wolfeschlegelsteinhausenbergerdorffvoralternwaren") << 800
            << QStringLiteral("Maximilian Wolfe");
        // A window short enough for the list to scroll.
        QTest::newRow("long name in a short window")
            << QStringLiteral("عبدالرحمن\u200cمحمدعلی\u200cزاده\u200cاصفهانی\u200cنژادی\u200cپورمقدم خیلی طولانی")
            << 560 << QStringLiteral("عبدالرحمن\u200cمحمدعلی");
    }

    void theNameStaysWithinTheRail()
    {
        QFETCH(QString, name);
        QFETCH(int, height);
        QFETCH(QString, keptUntilCut);
        namespace st = tokens::sideRail;

        Rail r(name, height);
        SideRail *rail = r.rail;
        QCOMPARE(rail->width(), SideRail::kFullWidth);

        KitLabel *label = rail->nameLabel();
        QWidget *footer = label->parentWidget();
        QCOMPARE(footer->width(), rail->width());
        // A footer that needs more than the rail's width would be clipped or push its contents
        // out, even if its current width looks right.
        QVERIFY2(footer->minimumSizeHint().width() <= rail->width(),
                 qPrintable(QString::number(footer->minimumSizeHint().width())));
        // The label sits inside the footer, so its position is mapped to the rail before it is
        // compared with the rail's edges.
        const QRect inRail(label->mapTo(rail, QPoint(0, 0)), label->size());
        QCOMPARE(inRail.left(), st::nameInset);
        // QRect::right() is left + width - 1. In a rail 200 wide with an inset of 10, the label
        // would span 10 to 189.
        QCOMPARE(inRail.right(), rail->width() - 1 - st::nameInset);
        QVERIFY(label->minimumSizeHint().width() <= label->width());
        QVERIFY(label->lineCountForWidth(label->width()) <= 2);
        // With no prefix, text() must equal the full name, even for many words that are shortened
        // on screen. Only a word too wide for a line changes text() itself.
        if (keptUntilCut.isEmpty()) {
            QCOMPARE(label->text(), name);
        } else {
            QVERIFY2(label->text().startsWith(keptUntilCut), qPrintable(label->text()));
            QVERIFY2(label->text().contains(kEllipsis), qPrintable(label->text()));
        }

        // The list never scrolls sideways, and its entries keep the rail's
        // width whether or not it scrolls.
        QScrollArea *list = r.list();
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(list->widget()->width(), list->viewport()->width());
        const int entry = rail->width() - 2 * st::fullPadH;
        // Covers items 0 to 11. If the rail gains entries, raise the bound or the new ones go
        // unchecked.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(rail->item(i)->width(), entry);
        auto *bar = list->findChild<OverlayScrollBar *>();
        QVERIFY(bar);
        // The overlay bar must show exactly when there is a vertical range to scroll, whichever
        // height the row uses.
        QCOMPARE(bar->isVisible(), list->verticalScrollBar()->maximum() > 0);
        // Spaces in the row's name become hyphens, so "many words" at 800 is saved as
        // side-rail-many-words-800.
        QVERIFY(testsupport::saveScreen(*r.window, QStringLiteral("side-rail-%1-%2")
                                                       .arg(QString::fromLatin1(QTest::currentDataTag())
                                                                .replace(QLatin1Char(' '), QLatin1Char('-')))
                                                       .arg(height)));
    }

    void theNameIsFittedAgainWhenItChanges()
    {
        // Non-joiners offer no space to wrap at, so this name can only fit by being cut.
        const QString longName =
            QStringLiteral("عبدالرحمن\u200cمحمدعلی\u200cزاده\u200cاصفهانی\u200cنژادی\u200cپورمقدم");
        Rail r(longName, 800);
        QVERIFY(r.rail->nameLabel()->text().contains(kEllipsis));
        // The short name must come back whole, with nothing left over from the earlier cut.
        r.rail->setUserName(QStringLiteral("سارا"));
        QCOMPARE(r.rail->nameLabel()->text(), QStringLiteral("سارا"));
    }
};

QTEST_MAIN(TestSideRail)
#include "tst_side_rail.moc"
