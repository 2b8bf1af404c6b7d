#include "client/ui/app_tokens.h"
#include "client/ui/kit_label.h"
#include "client/ui/lazy_column.h"
#include "client/ui/page_body.h"
#include "tests/support/ui_test_setup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tarovel;

namespace {

constexpr int kGap = 12;
constexpr int kAhead = tokens::lazyColumn::buildAhead;
constexpr QSize kWindow{420, 600};

// A row of a known height, with two widgets that take the focus when asked.
class TestRow : public QWidget
{
public:
    TestRow(int index, int height, bool stops)
    {
        setObjectName(QStringLiteral("row%1").arg(index));
        setFixedHeight(height);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        if (!stops)
            return;
        for (int k = 0; k < 2; ++k) {
            auto *stop = new QWidget;
            stop->setObjectName(QStringLiteral("r%1s%2").arg(index).arg(k));
            stop->setFocusPolicy(Qt::StrongFocus);
            stop->setFixedSize(40, 20);
            line->addWidget(stop);
        }
    }
};

// Heights from 40 to 100, far from the column's first estimate and from
// their own average, so a row made late always moves what lies below it.
int heightOf(int index)
{
    return 40 + (index * 37) % 61;
}

// A page as the screens build one: a focusable widget above and below the
// page body, a header in the body, the column under it.
struct Page
{
    QList<int> heights;
    QList<int> made;
    bool stops = false;
    std::unique_ptr<QWidget> window;
    QWidget *before = nullptr;
    QWidget *after = nullptr;
    PageBody *body = nullptr;
    LazyColumn *column = nullptr;

    explicit Page(int count, bool withStops = false, QSize size = kWindow)
        : stops(withStops)
    {
        for (int i = 0; i < count; ++i)
            heights << heightOf(i);
        made.fill(0, count);
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        before = focusable(QStringLiteral("before"));
        layout->addWidget(before);
        body = new PageBody;
        layout->addWidget(body, 1);
        auto *header = new QWidget;
        header->setFixedHeight(100);
        body->addChild(header);
        column = new LazyColumn([this](int i) { return makeRow(i); }, count);
        column->setRowGap(kGap);
        body->addChild(column);
        after = focusable(QStringLiteral("after"));
        layout->addWidget(after);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the window was not shown");
        settle();
    }

    QWidget *makeRow(int index)
    {
        ++made[index];
        return new TestRow(index, heights[index], stops);
    }

    static QWidget *focusable(const QString &name)
    {
        auto *w = new QWidget;
        w->setObjectName(name);
        w->setFocusPolicy(Qt::StrongFocus);
        w->setFixedHeight(20);
        return w;
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QScrollBar *bar() const { return body->verticalScrollBar(); }

    void scrollTo(int value)
    {
        bar()->setValue(value);
        settle();
    }

    // The view in the column's coordinates.
    QRect view() const
    {
        return QRect(column->mapFrom(body->viewport(), QPoint(0, 0)), body->viewport()->size());
    }

    // Where row i lies once every row above it is made.
    int realTop(int index) const
    {
        int y = 0;
        for (int i = 0; i < index; ++i)
            y += heights[i] + kGap;
        return y;
    }

    QList<int> madeRows() const
    {
        QList<int> out;
        for (int i = 0; i < heights.size(); ++i) {
            if (column->row(i))
                out << i;
        }
        return out;
    }

    // Every row the view shows is made, at its height, right below the one above.
    QString viewGap() const
    {
        const QRect v = view().intersected(QRect(0, 0, column->width(), column->height()));
        for (int i = 0; i < heights.size(); ++i) {
            QWidget *row = column->row(i);
            if (!row) {
                // Unmade rows may lie only outside the view: between two made rows
                // or beyond the last, the space the view shows must be rows.
                const QWidget *above = column->row(i - 1);
                const int top = above ? above->geometry().bottom() + 1 + kGap : -1;
                if (above && top >= v.top() && top <= v.bottom())
                    return QStringLiteral("row %1 is missing at %2").arg(i).arg(top);
                continue;
            }
            if (row->height() != heights[i] || row->width() != column->width())
                return QStringLiteral("row %1 has the wrong size").arg(i);
            if (QWidget *above = column->row(i - 1); above && row->y() != above->geometry().bottom() + 1 + kGap)
                return QStringLiteral("row %1 is not below row %2").arg(i).arg(i - 1);
        }
        if (!heights.isEmpty() && !column->row(0) && v.top() <= 0)
            return QStringLiteral("the first row is missing");
        return {};
    }

    QString focusName() const
    {
        QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }

    bool focusShown() const
    {
        QWidget *w = QApplication::focusWidget();
        return w && body->viewport()->rect().contains(QRect(w->mapTo(body->viewport(), QPoint()), w->size()));
    }
};

// The stops' names in the order the whole list has them.
QStringList stopOrder(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("r%1s0").arg(i) << QStringLiteral("r%1s1").arg(i);
    return names;
}

} // namespace

class TestLazyColumn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::setUpPersianApplication();
    }

    void makesWhatTheViewShowsAndAMargin_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("height");
        QTest::newRow("empty") << 0 << 600;
        QTest::newRow("short list, all shown") << 4 << 600;
        QTest::newRow("long list") << 1000 << 600;
        QTest::newRow("long list, tall window") << 1000 << 1400;
    }

    void makesWhatTheViewShowsAndAMargin()
    {
        QFETCH(int, count);
        QFETCH(int, height);
        Page page(count, false, QSize(kWindow.width(), height));
        // Made: the rows that start above the view's bottom plus the margin.
        const int limit = page.view().bottom() + 1 + kAhead;
        int expected = 0;
        while (expected < count && page.realTop(expected) < limit)
            ++expected;
        QCOMPARE(page.column->madeCount(), expected);
        QCOMPARE(page.madeRows().size(), expected);
        for (int i = 0; i < count; ++i)
            QVERIFY2(page.made[i] == (i < expected ? 1 : 0), qPrintable(QString::number(i)));
        QCOMPARE(page.viewGap(), QString());
        if (count > expected)
            QVERIFY(page.bar()->maximum() > 0);
    }

    // The same rows in the column and in a vertical box layout with the same
    // spacing stand at the same places: a page keeps its look.
    void stacksRowsAsABoxLayoutDoes_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 300;
        QTest::newRow("wide") << 700;
    }

    void stacksRowsAsABoxLayoutDoes()
    {
        QFETCH(int, width);
        const QString words = QStringLiteral("سرورهای اروپا امشب از ساعت ۲ تا ۳ بامداد در دسترس نیستند. ");
        const auto label = [&](int i) {
            auto *l = new KitLabel(words.repeated(1 + i % 4));
            l->setLineHeight(1.85);
            return l;
        };
        QWidget lazyWindow;
        auto *lazyLayout = new QVBoxLayout(&lazyWindow);
        lazyLayout->setContentsMargins(0, 0, 0, 0);
        auto *column = new LazyColumn(label, 6);
        column->setRowGap(kGap);
        lazyLayout->addWidget(column, 0, Qt::AlignTop);

        QWidget boxWindow;
        auto *boxLayout = new QVBoxLayout(&boxWindow);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        auto *box = new QWidget;
        auto *stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        QList<QWidget *> boxRows;
        for (int i = 0; i < 6; ++i) {
            boxRows << label(i);
            stack->addWidget(boxRows.last());
            stack->addSpacing(kGap);
        }
        boxLayout->addWidget(box, 0, Qt::AlignTop);

        for (QWidget *w : {&lazyWindow, &boxWindow}) {
            w->resize(width, 2000);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }
        Page::settle();
        // Outside a scroll area every row is made.
        QCOMPARE(column->madeCount(), 6);
        QCOMPARE(column->height(), box->height());
        for (int i = 0; i < 6; ++i)
            QCOMPARE(column->row(i)->geometry(), boxRows[i]->geometry());
    }

    void scrollingMakesTheRowsComingIntoView_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("page down") << "pagedown";
        QTest::newRow("a few wheel turns") << "wheel";
        QTest::newRow("to the end") << "end";
        QTest::newRow("to the middle") << "middle";
    }

    void scrollingMakesTheRowsComingIntoView()
    {
        QFETCH(QString, how);
        Page page(400);
        const int before = page.column->madeCount();
        if (how == QLatin1String("pagedown")) {
            page.body->setFocus();
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(page.body, Qt::Key_PageDown);
                Page::settle();
                QCOMPARE(page.viewGap(), QString());
            }
        } else if (how == QLatin1String("wheel")) {
            for (int i = 0; i < 8; ++i) {
                const QPoint at = page.body->viewport()->rect().center();
                QWheelEvent wheel(at, page.body->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(page.body->viewport(), &wheel);
                Page::settle();
                QCOMPARE(page.viewGap(), QString());
            }
        } else if (how == QLatin1String("end")) {
            page.bar()->triggerAction(QAbstractSlider::SliderToMaximum);
            Page::settle();
            // The view shows the list's end, with the body's bottom padding under it.
            QVERIFY(page.column->row(399));
            QCOMPARE(page.bar()->value(), page.bar()->maximum());
            const QWidget *last = page.column->row(399);
            const int lastBottom = last->mapTo(page.body->viewport(), QPoint(0, last->height())).y();
            QCOMPARE(page.body->viewport()->height() - lastBottom, kGap + 28);
        } else {
            page.scrollTo(page.bar()->maximum() / 2);
        }
        QCOMPARE(page.viewGap(), QString());
        QVERIFY(page.column->madeCount() > before);
        // Far fewer than all: what the view passed over, or jumped over and did not make.
        QVERIFY(page.column->madeCount() < 400 / 2);
    }

    // Rows made above the view turn out taller or shorter than their stand-in:
    // what the view shows must not move on their account.
    void viewStaysOnWhatItShowsWhileRowsAboveAreMade()
    {
        Page page(300);
        page.bar()->triggerAction(QAbstractSlider::SliderToMaximum);
        Page::settle();
        for (int step = 0; step < 15; ++step) {
            const QRect v = page.view();
            QWidget *seen = nullptr;
            for (int i = 0; i < 300 && !seen; ++i) {
                QWidget *row = page.column->row(i);
                if (row && row->geometry().top() >= v.top() && row->geometry().bottom() <= v.bottom())
                    seen = row;
            }
            QVERIFY(seen);
            const int y = seen->mapTo(page.body->viewport(), QPoint()).y();
            const int made = page.column->madeCount();
            page.scrollTo(page.bar()->value() - 150);
            QCOMPARE(seen->mapTo(page.body->viewport(), QPoint()).y(), y + 150);
            QCOMPARE(page.viewGap(), QString());
            if (step > 2)
                QVERIFY2(page.column->madeCount() > made || page.bar()->value() == 0, "no row was made above");
        }
    }

    // At the top of the page the view shows what lies above the list too;
    // when that grows (chips that arrive with the list) the page stays put.
    void viewAtTheTopStaysWhenWhatIsAboveGrows()
    {
        Page page(300);
        QCOMPARE(page.bar()->value(), 0);
        QWidget *header = page.body->column()->itemAt(0)->widget();
        header->setFixedHeight(160);
        Page::settle();
        QCOMPARE(page.bar()->value(), 0);
        header->setFixedHeight(40);
        Page::settle();
        QCOMPARE(page.bar()->value(), 0);
    }

    void tabWalksTheRowsInOrderMakingThem_data()
    {
        QTest::addColumn<bool>("endFirst");
        QTest::newRow("from a fresh page") << false;
        // The rows made at the end first must still come last.
        QTest::newRow("after a visit to the end") << true;
    }

    void tabWalksTheRowsInOrderMakingThem()
    {
        QFETCH(bool, endFirst);
        constexpr int count = 40;
        Page page(count, true);
        QVERIFY(page.column->madeCount() < count / 2);
        if (endFirst) {
            page.bar()->triggerAction(QAbstractSlider::SliderToMaximum);
            Page::settle();
            QVERIFY(page.column->row(count - 1));
            page.scrollTo(0);
        }
        page.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.window.get()));

        const QStringList order = stopOrder(count);
        page.column->row(0)->findChild<QWidget *>(order[0])->setFocus(Qt::TabFocusReason);
        QCOMPARE(page.focusName(), order[0]);
        for (int k = 1; k < order.size(); ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Page::settle();
            QCOMPARE(page.focusName(), order[k]);
            QVERIFY2(page.focusShown(), qPrintable(order[k]));
        }
        QCOMPARE(page.column->madeCount(), count);
        // On past the list's end, to what follows the page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(page.focusName(), QStringLiteral("after"));

        // And back: the last row, then up through every row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(page.focusName(), order.last());
        for (int k = order.size() - 2; k >= 0; --k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            Page::settle();
            QCOMPARE(page.focusName(), order[k]);
            QVERIFY2(page.focusShown(), qPrintable(order[k]));
        }
    }

    void shiftTabMakesTheRowsAbove()
    {
        constexpr int count = 60;
        Page page(count, true);
        page.bar()->triggerAction(QAbstractSlider::SliderToMaximum);
        Page::settle();
        page.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.window.get()));
        // The first row of the run made at the end.
        int first = count - 1;
        while (page.column->row(first - 1))
            --first;
        QVERIFY(first > 10);
        page.column->row(first)->findChild<QWidget *>(QStringLiteral("r%1s0").arg(first))->setFocus();
        page.scrollTo(page.bar()->maximum());
        for (int i = first - 1; i > first - 12; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            Page::settle();
            QCOMPARE(page.focusName(), QStringLiteral("r%1s1").arg(i));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            Page::settle();
            QCOMPARE(page.focusName(), QStringLiteral("r%1s0").arg(i));
            QVERIFY(page.focusShown());
            QCOMPARE(page.viewGap(), QString());
        }
    }

    void updateRowRemakesThatRowAlone()
    {
        Page page(50, true);
        QVERIFY(page.column->row(3));
        QVERIFY(!page.column->row(45));
        QList<QPointer<QWidget>> rows;
        for (int i = 0; i < 8; ++i)
            rows << page.column->row(i);
        page.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.window.get()));
        rows[2]->findChild<QWidget *>(QStringLiteral("r2s1"))->setFocus();
        const int belowY = rows[3]->y();

        page.heights[2] += 30;
        page.column->updateRow(2);
        Page::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(page.made[2], 2);
        QVERIFY(!rows[2]);
        QWidget *remade = page.column->row(2);
        QCOMPARE(remade->height(), page.heights[2]);
        for (int i : {0, 1, 3, 4, 5, 6, 7}) {
            QCOMPARE(page.column->row(i), rows[i].data());
            QCOMPARE(page.made[i], 1);
        }
        QCOMPARE(rows[3]->y(), belowY + 30);
        QCOMPARE(page.viewGap(), QString());
        // The focus stays at its place in the new row, and Tab goes on from it in order.
        QVERIFY(remade->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(page.focusName(), QStringLiteral("r2s1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(page.focusName(), QStringLiteral("r3s0"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(page.focusName(), QStringLiteral("r2s0"));

        // A row not made yet waits to be made with the new data.
        page.column->updateRow(45);
        QCOMPARE(page.made[45], 0);
        QVERIFY(!page.column->row(45));
    }

    void appendAddsRowsAtTheEnd()
    {
        // A short list that the view shows whole: the new rows in view are made.
        Page page(3);
        QCOMPARE(page.column->madeCount(), 3);
        for (int i = 3; i < 403; ++i)
            page.heights << heightOf(i);
        page.made.resize(403);
        page.column->append(400);
        Page::settle();
        QCOMPARE(page.column->count(), 403);
        QVERIFY(page.column->madeCount() > 3);
        QVERIFY(page.column->madeCount() < 50);
        QCOMPARE(page.viewGap(), QString());

        // At the end of the list the view stays on the rows it shows, it does
        // not follow the end down past the new ones.
        page.bar()->triggerAction(QAbstractSlider::SliderToMaximum);
        Page::settle();
        QWidget *last = page.column->row(402);
        QVERIFY(last);
        const int y = last->mapTo(page.body->viewport(), QPoint()).y();
        for (int i = 403; i < 503; ++i)
            page.heights << heightOf(i);
        page.made.resize(503);
        page.column->append(100);
        Page::settle();
        QCOMPARE(last->mapTo(page.body->viewport(), QPoint()).y(), y);
        QVERIFY(page.column->row(403));
        QVERIFY(!page.column->row(502));
        QCOMPARE(page.viewGap(), QString());
    }

    void resetStartsAnotherList()
    {
        Page page(100);
        QPointer<QWidget> old = page.column->row(0);
        page.heights.clear();
        for (int i = 0; i < 5; ++i)
            page.heights << 200 - i * 10;
        page.made.fill(0, 5);
        page.column->reset(5);
        Page::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        QCOMPARE(page.column->count(), 5);
        QCOMPARE(page.made[0], 1);
        QCOMPARE(page.column->row(0)->height(), 200);
        QCOMPARE(page.column->height(), page.realTop(5));
        QCOMPARE(page.viewGap(), QString());
    }
};

QTEST_MAIN(TestLazyColumn)
#include "tst_lazy_column.moc"
