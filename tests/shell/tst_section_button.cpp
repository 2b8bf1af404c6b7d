/*
 * Draws navigation entries into images and compares them pixel by pixel to show when a focus ring
 * appears, then checks that a tap reports itself without changing the selection. Rows pick the
 * entry and the focus reason, makeEntry builds the widget, and Shown puts it in a right-to-left
 * window. The order matters: the window must be exposed before the unfocused picture is taken,
 * because later pictures are measured against that one. Focus arrives as hand-made events, so the
 * row, not the window system, decides the reason.
 */
#include "client/shell/bottom_bar_item.h"
#include "client/shell/menu_tile.h"
#include "client/shell/rail_item.h"
#include "tests/support/backdrop.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace tarovel;

namespace {

const QString kLabel = QStringLiteral("اشتراک من");

// The navigation entries that draw a focus ring, each made on its own.
enum class Entry { railFull, railCompact, bottomBar, menuTile };

// The widget comes back without a parent. Passing it to Shown gives it an owner.
QWidget *makeEntry(Entry entry)
{
    switch (entry) {
    case Entry::railFull:
        return new RailItem(Icon::person, kLabel);
    case Entry::railCompact: {
        auto *item = new RailItem(Icon::person, kLabel);
        item->setCompact(true);
        return item;
    }
    case Entry::bottomBar:
        return new BottomBarItem(kLabel, Icon::person, Icon::person);
    case Entry::menuTile:
        return new MenuTile(Icon::person, kLabel);
    }
    // Reached only for a value outside the enumerators. Shown dereferences its argument at once,
    // so a new enumerator needs its own case above.
    return nullptr;
}

// One entry on the page background in a right-to-left window.
struct Shown
{
    // Owns the entry once it is parented here: destroying Shown deletes both.
    testsupport::Backdrop top;
    QWidget *entry;

    explicit Shown(QWidget *w)
        : entry(w)
    {
        top.setLayoutDirection(Qt::RightToLeft);
        // Parented before top.show(), which then makes the child visible along with the window.
        entry->setParent(&top);
        // Leaves 8 pixels of backdrop on each side: 8 + 240 + 8 = 256 and 8 + 64 + 8 = 80.
        entry->setGeometry(8, 8, 240, 64);
        top.resize(256, 80);
        top.show();
    }

    QImage picture() const { return entry->grab().toImage(); }

    void focus(QEvent::Type type, Qt::FocusReason reason)
    {
        // Delivered synchronously, so the entry has handled it before the next picture is taken.
        // The application's own focus widget is not moved.
        QFocusEvent event(type, reason);
        QApplication::sendEvent(entry, &event);
    }
};

int differingPixels(const QImage &a, const QImage &b)
{
    // A size mismatch gives -1, which fails both the "equals 0" and the "more than 100" checks
    // instead of passing as no difference.
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
        }
    }
    return count;
}

QString entryName(Entry entry)
{
    switch (entry) {
    case Entry::railFull:
        return QStringLiteral("rail");
    case Entry::railCompact:
        return QStringLiteral("compact-rail");
    case Entry::bottomBar:
        return QStringLiteral("bottom-bar");
    case Entry::menuTile:
        return QStringLiteral("menu-tile");
    }
    return {};
}

} // namespace

// Lets Entry travel through QVariant, which addColumn and QFETCH rely on. The macro has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Entry)

class TestSectionButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after each data row, even a failed one, so the dark palette from ringFollowsTheTheme
    // does not leak into the next test.
    void cleanup() { testsupport::resetTheme(); }

    void ringOnlyForKeyboardTravel_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::addColumn<bool>("ring");
        // Four entries times six reasons give 24 rows, with names such as "compact-rail, tab".
        for (Entry entry : {Entry::railFull, Entry::railCompact, Entry::bottomBar, Entry::menuTile}) {
            const QByteArray name = entryName(entry).toLatin1();
            QTest::addRow("%s, tab", name.constData()) << entry << Qt::TabFocusReason << true;
            QTest::addRow("%s, backtab", name.constData()) << entry << Qt::BacktabFocusReason << true;
            QTest::addRow("%s, window opened", name.constData()) << entry << Qt::ActiveWindowFocusReason << false;
            QTest::addRow("%s, click", name.constData()) << entry << Qt::MouseFocusReason << false;
            QTest::addRow("%s, shortcut", name.constData()) << entry << Qt::ShortcutFocusReason << false;
            QTest::addRow("%s, other", name.constData()) << entry << Qt::OtherFocusReason << false;
        }
    }

    void ringOnlyForKeyboardTravel()
    {
        QFETCH(Entry, entry);
        QFETCH(Qt::FocusReason, reason);
        QFETCH(bool, ring);
        Shown shown(makeEntry(entry));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.top));
        const QImage plain = shown.picture();

        shown.focus(QEvent::FocusIn, reason);
        const QImage focused = shown.picture();
        // At 240 by 64, a one-pixel outline covers 2 * 240 + 2 * 62 = 604 pixels, so 100 leaves
        // room for rounded corners or a clamped size.
        if (ring) {
            // A stroke around the whole entry, not a stray pixel.
            QVERIFY2(differingPixels(plain, focused) > 100, qPrintable(QString::number(differingPixels(plain, focused))));
            QVERIFY(testsupport::saveScreen(shown.top, QStringLiteral("focus-ring-") + entryName(entry)));
        } else {
            QCOMPARE(differingPixels(plain, focused), 0);
        }

        // Losing focus must restore the first picture exactly, also in rows where no ring was
        // drawn.
        shown.focus(QEvent::FocusOut, Qt::TabFocusReason);
        QCOMPARE(differingPixels(plain, shown.picture()), 0);
    }

    void ringFollowsTheTheme()
    {
        Shown shown(makeEntry(Entry::railFull));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.top));
        shown.focus(QEvent::FocusIn, Qt::TabFocusReason);
        const QImage light = shown.picture();
        // No second focus event is sent: the ring must survive the palette change and take the new
        // accent on repaint.
        AppPalette::apply(Brightness::dark);
        const QImage dark = shown.picture();
        // Sampled on the stroke at the middle of the entry's top edge.
        const QPoint onRing(shown.entry->width() / 2, 0);
        QCOMPARE(light.pixelColor(onRing).rgb(), QColor(AppPalette::table(Brightness::light).accent).rgb());
        QCOMPARE(dark.pixelColor(onRing).rgb(), QColor(AppPalette::table(Brightness::dark).accent).rgb());
    }

    void aTapKeepsTheShellsSelection_data()
    {
        QTest::addColumn<bool>("rail");
        QTest::addColumn<bool>("selected");
        QTest::newRow("rail, selected") << true << true;
        QTest::newRow("rail, not selected") << true << false;
        QTest::newRow("bottom bar, selected") << false << true;
        QTest::newRow("bottom bar, not selected") << false << false;
    }

    void aTapKeepsTheShellsSelection()
    {
        QFETCH(bool, rail);
        QFETCH(bool, selected);
        // The two branches have different pointer types, so one is cast to the shared base and the
        // other converts to it.
        SectionButton *button = rail ? static_cast<SectionButton *>(new RailItem(Icon::person, kLabel))
                                     : new BottomBarItem(kLabel, Icon::person, Icon::person);
        Shown shown(button);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.top));
        button->setSelected(selected);
        // Attached after setSelected, so only what happens from here on is counted.
        QSignalSpy taps(button, &SectionButton::tapped);

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(taps.count(), 1);
        QCOMPARE(button->isSelected(), selected);
        QCOMPARE(button->isChecked(), selected);

        // Space on the keyboard counts as a tap too.
        QTest::keyClick(button, Qt::Key_Space);
        // The spy is not cleared between the two taps, so the count is cumulative: one click plus
        // one key press.
        QCOMPARE(taps.count(), 2);
        QCOMPARE(button->isChecked(), selected);
    }
};

QTEST_MAIN(TestSectionButton)
#include "tst_section_button.moc"
