/*
 * Pins the light and dark AppPalette tables to known colours and checks that apply() moves the
 * process-wide current palette from one to the other. Table tests read a table by brightness and
 * leave the current palette alone. That palette is shared state with no cleanup between tests, so
 * order matters: the starting state is checked first, and the one test that applies dark puts
 * light back at its end. The last test covers the brand gradient and glows, which take no
 * brightness.
 */
#include "client/ui/app_palette.h"

#include <QTest>

#include <array>

using namespace tarovel;

// QTest data columns store values in a QVariant, which needs Brightness to be a known metatype.
// The macro specialises a Qt template, so it has to stay outside any namespace.
Q_DECLARE_METATYPE(tarovel::Brightness)

namespace {

using ColourSlot = QColor AppPalette::*;

struct NamedSlot
{
    // Doubles as the failure message, since a member pointer cannot be printed.
    const char *name;
    ColourSlot slot;
};

// Written by hand, so a colour added to AppPalette is compared only once it is listed here.
// Gradients and shadows are not plain QColor members and are compared separately. The array length
// is deduced from the entries.
constexpr std::array kColourSlots{
    NamedSlot{"background", &AppPalette::background}, NamedSlot{"surface", &AppPalette::surface},
    NamedSlot{"surfaceMuted", &AppPalette::surfaceMuted}, NamedSlot{"track", &AppPalette::track},
    NamedSlot{"text", &AppPalette::text}, NamedSlot{"textMuted", &AppPalette::textMuted},
    NamedSlot{"textFaint", &AppPalette::textFaint}, NamedSlot{"divider", &AppPalette::divider},
    NamedSlot{"outline", &AppPalette::outline}, NamedSlot{"accent", &AppPalette::accent},
    NamedSlot{"success", &AppPalette::success}, NamedSlot{"warning", &AppPalette::warning},
    NamedSlot{"danger", &AppPalette::danger}, NamedSlot{"info", &AppPalette::info},
    NamedSlot{"accentSoft", &AppPalette::accentSoft}, NamedSlot{"accentDeep", &AppPalette::accentDeep},
    NamedSlot{"iconBoxFill", &AppPalette::iconBoxFill}, NamedSlot{"iconBoxInk", &AppPalette::iconBoxInk},
};

// fromRgb ignores the top byte of a QRgb, so a six-digit literal comes out opaque unless alpha is
// given. For example, argb(0x865CFF, 51) is 51/255, or 20 percent, opaque.
QColor argb(QRgb rgb, int alpha = 255)
{
    QColor colour = QColor::fromRgb(rgb);
    colour.setAlpha(alpha);
    return colour;
}

} // namespace

class TestAppPalette : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: nothing has applied a table yet in this process.
    void startsWithTheLightTable()
    {
        QVERIFY(!AppPalette::current().isDark);
        QVERIFY(AppPalette::current() == AppPalette::table(Brightness::light));
    }

    void tableValues_data()
    {
        QTest::addColumn<QColor>("actual");
        QTest::addColumn<QColor>("expected");
        const AppPalette &light = AppPalette::table(Brightness::light);
        const AppPalette &dark = AppPalette::table(Brightness::dark);
        QTest::newRow("light background") << light.background << argb(0xF7F6FA);
        QTest::newRow("light textFaint") << light.textFaint << argb(0x746E82);
        QTest::newRow("light accent") << light.accent << argb(0x6C35F2);
        QTest::newRow("light accentSoft") << light.accentSoft << argb(0xEDE7FF);
        QTest::newRow("light danger") << light.danger << argb(0xC4243E);
        QTest::newRow("light shadowSmall") << light.shadowSmall.color << argb(0x28134F, 13);
        QTest::newRow("light softCardGradient end") << light.softCardGradient.stops.last().second << argb(0xEDE6FF);
        QTest::newRow("dark background") << dark.background << argb(0x13111A);
        QTest::newRow("dark surfaceMuted") << dark.surfaceMuted << argb(0x272231);
        QTest::newRow("dark accent") << dark.accent << argb(0xB49BFF);
        QTest::newRow("dark accentSoft is translucent") << dark.accentSoft << argb(0x865CFF, 51);
        QTest::newRow("dark iconBoxFill is translucent") << dark.iconBoxFill << argb(0x865CFF, 51);
        QTest::newRow("dark warning") << dark.warning << argb(0xFBBF24);
        QTest::newRow("dark shadowLarge") << dark.shadowLarge.color << argb(0x000000, 77);
        QTest::newRow("dark softCardGradient start") << dark.softCardGradient.stops.first().second << argb(0x221D30);
    }

    void tableValues()
    {
        QFETCH(QColor, actual);
        QFETCH(QColor, expected);
        // rgba() packs each channel into 8 bits. QColor's own equality also looks at the colour
        // spec and finer channel values, so equal-looking colours built in different ways could
        // differ there.
        QCOMPARE(actual.rgba(), expected.rgba());
    }

    void shadowGeometryIsTheSameInBothTables()
    {
        for (auto brightness : {Brightness::light, Brightness::dark}) {
            const AppPalette &table = AppPalette::table(brightness);
            QCOMPARE(table.shadowSmall.offset, QPointF(0, 8));
            QCOMPARE(table.shadowSmall.blur, 20.0);
            QCOMPARE(table.shadowLarge.offset, QPointF(0, 12));
            QCOMPARE(table.shadowLarge.blur, 24.0);
        }
    }

    // A slot left at its light value in the dark table would survive every
    // switch unnoticed; every colour slot differs between the tables.
    void applySwitchesEverySlot()
    {
        const AppPalette &light = AppPalette::table(Brightness::light);
        const AppPalette &dark = AppPalette::table(Brightness::dark);

        AppPalette::apply(Brightness::dark);
        QVERIFY(AppPalette::current().isDark);
        for (const auto &[name, slot] : kColourSlots) {
            // Without this check, a dark slot holding the light value would pass the next one.
            // QVERIFY2 is used because it can print the slot's name.
            QVERIFY2((light.*slot).rgba() != (dark.*slot).rgba(), name);
            QVERIFY2(AppPalette::current().*slot == dark.*slot, name);
        }
        QVERIFY(AppPalette::current().softCardGradient == dark.softCardGradient);
        QVERIFY(AppPalette::current().shadowSmall == dark.shadowSmall);
        QVERIFY(AppPalette::current().shadowLarge == dark.shadowLarge);

        AppPalette::apply(Brightness::light);
        QVERIFY(!AppPalette::current().isDark);
        QVERIFY(AppPalette::current() == light);
        // A literal pins the restored colour independently of the table that served as the
        // expected value above.
        QCOMPARE(AppPalette::current().background.rgba(), argb(0xF7F6FA).rgba());
    }

    void iconBoxFollowsTheAccent_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }

    void iconBoxFollowsTheAccent()
    {
        QFETCH(Brightness, brightness);
        const AppPalette &table = AppPalette::table(brightness);
        QCOMPARE(table.iconBoxFill, table.accentSoft);
        QCOMPARE(table.iconBoxInk, table.accent);
    }

    // Not mirrored in right to left: the gradient always starts at the top-right corner.
    void gradientsRunFromTopRightToBottomLeft()
    {
        // QRectF edges are exact sums, unlike QRect's: topRight is (310, 20) and bottomLeft is
        // (10, 120).
        const QRectF rect(10, 20, 300, 100);
        const QLinearGradient brand = AppPalette::brandGradient().across(rect);
        QCOMPARE(brand.start(), rect.topRight());
        QCOMPARE(brand.finalStop(), rect.bottomLeft());
        QCOMPARE(brand.spread(), QGradient::PadSpread);
        QCOMPARE(brand.stops().size(), 3);
        QCOMPARE(brand.stops().at(1).first, 0.55);
        QCOMPARE(brand.stops().at(1).second.rgba(), argb(0x6C35F2).rgba());
        // Alpha 71 of 255 is about 28 percent.
        QCOMPARE(AppPalette::brandGlow().color.rgba(), argb(0x6C35F2, 71).rgba());
        QCOMPARE(AppPalette::brandCardGlow().offset, QPointF(0, 16));
    }
};

// Colours and gradients are plain values, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestAppPalette)
#include "tst_app_palette.moc"
