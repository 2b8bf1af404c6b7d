// The kit's pressable controls that look disabled are disabled for Qt as
// well: no press, no Tab stop, "unavailable" for assistive tools, and all of
// it back once they have something to do. Cards and tiles are Tab stops
// exactly while they have an action, and every pressable answers the keys.

#include "client/ui/action_card.h"
#include "client/ui/icon_action.h"
#include "client/ui/kit_label.h"
#include "client/ui/offer_card.h"
#include "client/ui/option_tile.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_card.h"
#include "tests/support/ui_test_setup.h"
#include "tests/ui/focus_walk.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace tarovel;

namespace {

struct Control
{
    QWidget *widget = nullptr;
    // True: it has its action and nothing holds it back.
    std::function<void(bool usable)> setUsable;
};

// Builds one control into the layout; action is what a press runs.
using MakeControl = std::function<Control(QBoxLayout *into, std::function<void()> action)>;

// Usable exactly while it has the action.
Control byAction(QBoxLayout *into, TappableWidget *control, std::function<void()> action)
{
    into->addWidget(control);
    return {control, [control, action](bool usable) {
                if (usable)
                    control->setAction(action);
                else
                    control->clearAction();
            }};
}

Control buttonByAction(QBoxLayout *into, std::function<void()> action)
{
    return byAction(into, new PanelButton(QStringLiteral("پینگ دوباره"), PanelButtonVariant::quiet, PanelButtonSize::sm),
                    std::move(action));
}

Control buttonByLoading(QBoxLayout *into, std::function<void()> action)
{
    auto *button = new PanelButton(QStringLiteral("ادامه"));
    into->addWidget(button);
    button->setAction(std::move(action));
    return {button, [button](bool usable) { button->setLoading(!usable); }};
}

Control iconAction(QBoxLayout *into, std::function<void()> action)
{
    return byAction(into, new IconAction(Icon::contentCopy, QStringLiteral("کپی")), std::move(action));
}

Control optionTile(QBoxLayout *into, std::function<void()> action)
{
    return byAction(into, new OptionTile(QStringLiteral("تلگرام"), QStringLiteral("پیام‌رسان")), std::move(action));
}

// One of the card's two buttons; the other one keeps an action throughout.
MakeControl offerButton(bool secondary)
{
    return [secondary](QBoxLayout *into, std::function<void()> action) {
        auto *card = new OfferCard;
        into->addWidget(card);
        const auto content = [secondary, action](bool usable) {
            OfferCard::Content c;
            c.title = QStringLiteral("دعوت به سازمان");
            c.primaryLabel = QStringLiteral("پذیرفتن");
            c.secondaryLabel = QStringLiteral("رد کردن");
            c.primaryAction = c.secondaryAction = [] {};
            (secondary ? c.secondaryAction : c.primaryAction) = usable ? action : std::function<void()>();
            return c;
        };
        return Control{secondary ? card->secondaryButton() : card->primaryButton(),
                       [card, content](bool usable) { card->setContent(content(usable)); }};
    };
}

struct Row
{
    const char *name;
    MakeControl make;
    // Takes keyboard focus at all when usable.
    bool tabbable;
};

QList<Row> rows()
{
    return {
        {"panel button without an action", buttonByAction, true},
        {"panel button while loading", buttonByLoading, true},
        {"icon action without an action", iconAction, false},
        {"option tile without an action", optionTile, true},
        {"offer card's first button without an action", offerButton(false), true},
        {"offer card's second button without an action", offerButton(true), true},
    };
}

MakeControl panelCard(CardVariant variant)
{
    return [variant](QBoxLayout *into, std::function<void()> action) {
        auto *card = new PanelCard(variant);
        card->setPadding(16, 16);
        card->setChild(new KitLabel(QStringLiteral("کیف پول")));
        return byAction(into, card, std::move(action));
    };
}

Control actionCard(QBoxLayout *into, std::function<void()> action)
{
    return byAction(into, new ActionCard(Icon::contentCopy, QStringLiteral("کپی لینک"), QStringLiteral("در کلیپ‌بورد")),
                    std::move(action));
}

// Its accent border must not swallow the ring.
Control selectedOptionTile(QBoxLayout *into, std::function<void()> action)
{
    auto *tile = new OptionTile(QStringLiteral("بله"));
    tile->setSelected(true);
    return byAction(into, tile, std::move(action));
}

// Cards stay enabled without an action: their content is still read, and
// buttons of their own still work.
QList<Row> cardRows()
{
    return {
        {"normal card", panelCard(CardVariant::normal), true},
        {"soft card", panelCard(CardVariant::soft), true},
        {"brand card", panelCard(CardVariant::brand), true},
        {"action card", actionCard, true},
    };
}

// A control between two fields, in an active window.
struct Stage
{
    QWidget window;
    QLineEdit *before;
    QLineEdit *after;
    Control control;
    int runs = 0;

    explicit Stage(const MakeControl &make, std::function<void()> action = {})
    {
        auto *column = new QVBoxLayout(&window);
        before = new QLineEdit;
        column->addWidget(before);
        if (!action)
            action = [this] { ++runs; };
        control = make(column, std::move(action));
        after = new QLineEdit;
        column->addWidget(after);
        control.setUsable(false);
        window.resize(420, 360);
    }

    bool show()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }

    // What Tab visits from the first field on, until the last one.
    QList<QWidget *> tabStops()
    {
        before->setFocus(Qt::TabFocusReason);
        QList<QWidget *> seen;
        for (int i = 0; i < 8 && QApplication::focusWidget() != after; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget();
        }
        return seen;
    }

    bool announcedDisabled() const
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control.widget);
        return accessible && accessible->state().disabled;
    }

    void press() { QTest::mouseClick(control.widget, Qt::LeftButton, {}, control.widget->rect().center()); }
};

} // namespace

// The control shows its ring when Tab brings the focus, and none when a
// click or the window hands it over.
void verifyRingForKeyboardTravelOnly(Stage &stage)
{
    QWidget *control = stage.control.widget;
    stage.before->setFocus(Qt::TabFocusReason);
    const QList<focuswalk::TabStop> stops = focuswalk::walkTabChain(&stage.window);
    const auto at = std::find_if(stops.cbegin(), stops.cend(), [control](const focuswalk::TabStop &s) {
        return s.widget == control;
    });
    QVERIFY(at != stops.cend());
    QVERIFY(at->ringShown);
    stage.before->setFocus(Qt::OtherFocusReason);
    control->setFocus(Qt::OtherFocusReason);
    QVERIFY(control->hasFocus());
    const QImage handed = focuswalk::picture(control);
    control->clearFocus();
    QVERIFY(!focuswalk::surroundsWidget(handed, focuswalk::picture(control)));
}

Q_DECLARE_METATYPE(MakeControl)

class TestTappableWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    void cleanup()
    {
        testsupport::resetTheme();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    void disabledLookIsDisabledState_data()
    {
        QTest::addColumn<MakeControl>("make");
        QTest::addColumn<bool>("tabbable");
        for (const Row &row : rows())
            QTest::newRow(row.name) << row.make << row.tabbable;
    }

    void disabledLookIsDisabledState()
    {
        QFETCH(MakeControl, make);
        QFETCH(bool, tabbable);
        Stage stage(make);
        QVERIFY(stage.show());
        QWidget *control = stage.control.widget;

        for (const bool usable : {false, true, false, true}) {
            stage.control.setUsable(usable);
            QCOMPARE(control->isEnabled(), usable);
            QCOMPARE(stage.announcedDisabled(), !usable);
            QCOMPARE(stage.tabStops().contains(control), usable && tabbable);
            const int runs = stage.runs;
            stage.press();
            QCOMPARE(stage.runs, runs + (usable ? 1 : 0));
        }
    }

    void cardsAreTabStopsWhileTheyHaveAnAction_data()
    {
        QTest::addColumn<MakeControl>("make");
        for (const Row &row : cardRows())
            QTest::newRow(row.name) << row.make;
        QTest::newRow("option tile") << MakeControl(optionTile);
        QTest::newRow("selected option tile") << MakeControl(selectedOptionTile);
    }

    void cardsAreTabStopsWhileTheyHaveAnAction()
    {
        QFETCH(MakeControl, make);
        Stage stage(make);
        QVERIFY(stage.show());
        QWidget *control = stage.control.widget;
        for (const bool usable : {false, true, false, true}) {
            stage.control.setUsable(usable);
            QCOMPARE(stage.tabStops().contains(control), usable);
        }

        verifyRingForKeyboardTravelOnly(stage);
    }

    // A button's ring stands out from its own fill in either look: on the
    // primary one's gradient the accent it is made of would not show.
    void buttonsShowTheirRing_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("dark");
        const std::pair<const char *, PanelButtonVariant> variants[] = {
            {"primary", PanelButtonVariant::primary},
            {"quiet", PanelButtonVariant::quiet},
            {"ghost", PanelButtonVariant::ghost},
            {"danger", PanelButtonVariant::danger},
        };
        for (const bool dark : {false, true}) {
            for (const auto &[name, variant] : variants)
                QTest::addRow("%s, %s", name, dark ? "dark" : "light") << int(variant) << dark;
        }
    }

    void buttonsShowTheirRing()
    {
        QFETCH(int, variant);
        QFETCH(bool, dark);
        testsupport::applyTheme(dark ? Brightness::dark : Brightness::light);
        Stage stage([variant](QBoxLayout *into, std::function<void()> action) {
            return byAction(into, new PanelButton(QStringLiteral("ادامه"), PanelButtonVariant(variant)),
                            std::move(action));
        });
        stage.control.setUsable(true);
        QVERIFY(stage.show());
        verifyRingForKeyboardTravelOnly(stage);
    }

    // A button pressed from the keyboard that is busy for a while has the
    // focus back with its ring: the keyboard user still sees where it is.
    void aButtonBackFromLoadingKeepsItsRing()
    {
        Stage stage(buttonByLoading);
        stage.control.setUsable(true);
        QVERIFY(stage.show());
        QWidget *control = stage.control.widget;
        stage.before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(stage.before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control);
        const QImage ringed = focuswalk::picture(control);
        stage.control.setUsable(false);
        stage.control.setUsable(true);
        QCOMPARE(QApplication::focusWidget(), control);
        QCOMPARE(focuswalk::picture(control), ringed);
    }

    void keysPressTheControl_data()
    {
        QTest::addColumn<MakeControl>("make");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("runs");
        const std::pair<const char *, int> keys[] = {
            {"Return", Qt::Key_Return},
            {"keypad Enter", Qt::Key_Enter},
            {"Space", Qt::Key_Space},
            {"a letter", Qt::Key_A},
        };
        for (const Row &row : rows() + cardRows()) {
            if (!row.tabbable)
                continue;
            for (const auto &[name, key] : keys)
                QTest::addRow("%s, %s", row.name, name) << row.make << key << (key == Qt::Key_A ? 0 : 1);
        }
    }

    void keysPressTheControl()
    {
        QFETCH(MakeControl, make);
        QFETCH(int, key);
        QFETCH(int, runs);
        Stage stage(make);
        stage.control.setUsable(true);
        QVERIFY(stage.show());
        stage.control.widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(stage.control.widget, Qt::Key(key));
        QCOMPARE(stage.runs, runs);
    }

    // Return on a control whose action makes it busy: the focus waits for it
    // instead of moving on to the next field, where a second Return would land.
    void focusWaitsWhileTheControlIsBusy_data()
    {
        QTest::addColumn<MakeControl>("make");
        QTest::addColumn<bool>("movedOn"); // the user focused elsewhere meanwhile
        for (const Row &row : rows()) {
            if (!row.tabbable)
                continue;
            QTest::newRow(qPrintable(QString::fromLatin1(row.name) + QStringLiteral(", back"))) << row.make << false;
            QTest::newRow(qPrintable(QString::fromLatin1(row.name) + QStringLiteral(", user moved on")))
                << row.make << true;
        }
    }

    void focusWaitsWhileTheControlIsBusy()
    {
        QFETCH(MakeControl, make);
        QFETCH(bool, movedOn);
        Control *control = nullptr;
        int runs = 0;
        Stage stage(make, [&] {
            ++runs;
            control->setUsable(false);
        });
        control = &stage.control;
        control->setUsable(true);
        QVERIFY(stage.show());

        QVERIFY(stage.tabStops().contains(control->widget));
        control->widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control->widget, Qt::Key_Return);
        QCOMPARE(runs, 1);
        QVERIFY(!control->widget->isEnabled());
        QCOMPARE(QApplication::focusWidget(), nullptr);

        if (movedOn)
            stage.before->setFocus(Qt::MouseFocusReason);
        control->setUsable(true);
        QCOMPARE(QApplication::focusWidget(), movedOn ? static_cast<QWidget *>(stage.before) : control->widget);
        if (movedOn)
            return;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(runs, 2);
    }
};

QTEST_MAIN(TestTappableWidget)
#include "tst_tappable_widget.moc"
