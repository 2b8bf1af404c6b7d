/*
 * Checks that a shadow is visible only while its owner is, and that it covers the owner after a
 * move. shadowFor() ties a shadow to a child widget of a window, and each test then hides, shows
 * or moves that owner and looks at the shadow straight away.
 */
#include "client/ui/shadow_underlay.h"

#include <QTest>

using namespace tarovel;

namespace {

ShadowUnderlay *shadowFor(QWidget *owner)
{
    // The callback reads the owner's rect each time it is asked, so the shape keeps up with the
    // owner's size.
    return new ShadowUnderlay(owner, [owner]() -> std::optional<ShadowUnderlay::Shape> {
        return ShadowUnderlay::Shape{QRectF(owner->rect()), 8, BoxShadow{QColor(0, 0, 0, 60), {0, 4}, 12, 0}};
    });
}

} // namespace

class TestShadowUnderlay : public QObject
{
    Q_OBJECT

private slots:
    // A layout that hides a part before the window is first shown (the phone
    // bar on a wide window) must not leave that part's shadow on screen.
    void ownerHiddenBeforeFirstShowCastsNoShadow()
    {
        QWidget window;
        window.resize(400, 300);
        auto *owner = new QWidget(&window);
        owner->setGeometry(20, 20, 100, 40);
        ShadowUnderlay *shadow = shadowFor(owner);
        owner->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!shadow->isVisible());

        owner->show();
        QVERIFY(shadow->isVisible());
        QCOMPARE(shadow->geometry().contains(owner->geometry()), true);
        owner->hide();
        QVERIFY(!shadow->isVisible());
    }

    void followsTheOwnerWhenItMoves()
    {
        QWidget window;
        window.resize(400, 300);
        auto *owner = new QWidget(&window);
        owner->setGeometry(20, 20, 100, 40);
        ShadowUnderlay *shadow = shadowFor(owner);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The new place, from x 200 and y 150, lies clear of the old one, which ended at x 119 and
        // y 59, so a shadow left behind fails.
        owner->move(200, 150);
        QVERIFY(shadow->geometry().contains(owner->geometry()));
    }
};

QTEST_MAIN(TestShadowUnderlay)
#include "tst_shadow_underlay.moc"
