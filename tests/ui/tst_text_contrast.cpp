#include "client/ui/app_palette.h"
#include "client/ui/app_theme.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"
#include "client/ui/service_logo.h"
#include "client/ui/status_badge.h"
#include "client/ui/tone.h"

#include <QTest>

#include <cmath>

using namespace tarovel;

namespace {

// What lies under a text where it is painted: an opaque base, a solid colour
// or a gradient, then translucent fills over it in painting order.
struct Backdrop
{
    QGradientStops base;
    QList<QColor> layers;
};

Backdrop solid(const QColor &colour)
{
    return {{{0.0, colour}, {1.0, colour}}, {}};
}

Backdrop gradient(const PaletteGradient &g)
{
    return {g.stops, {}};
}

Backdrop operator+(Backdrop below, const QColor &layer)
{
    below.layers.append(layer);
    return below;
}

} // namespace

Q_DECLARE_METATYPE(Backdrop)

namespace {

constexpr double kMinimumContrast = 4.5;

// A source-over fill of top on an opaque colour, in 8-bit channels as painted.
QColor over(const QColor &top, const QColor &below)
{
    const double a = top.alphaF();
    const auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1.0 - a))); };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
}

// The gradient's colour at t, interpolated channel by channel as QGradient paints it.
QColor colourAt(const QGradientStops &stops, double t)
{
    if (t <= stops.first().first)
        return stops.first().second;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (t > stops[i].first)
            continue;
        const auto &[from, a] = stops[i - 1];
        const auto &[to, b] = stops[i];
        const double f = to > from ? (t - from) / (to - from) : 1.0;
        const auto lerp = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
        return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()));
    }
    return stops.last().second;
}

double relativeLuminance(const QColor &c)
{
    const auto linear = [](int channel) {
        const double s = channel / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lowest contrast of the text anywhere over the backdrop: a gradient
// counts at its worst point.
double worstContrast(const QColor &text, const Backdrop &backdrop)
{
    constexpr int kSamples = 200;
    double worst = std::numeric_limits<double>::max();
    for (int i = 0; i <= kSamples; ++i) {
        QColor below = colourAt(backdrop.base, double(i) / kSamples);
        for (const QColor &layer : backdrop.layers)
            below = over(layer, below);
        worst = std::min(worst, contrast(over(text, below), below));
    }
    return worst;
}

QColor white(qreal alpha = 1.0)
{
    return withAlpha(Qt::white, alpha);
}

QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

struct SlotPair
{
    const char *name;
    QColor AppPalette::*text;
    QColor AppPalette::*ground;
};

// Plain text of pages, cards, sheets and dialogs, and of the rail's entries.
constexpr SlotPair kPlainTexts[] = {
    {"text on background", &AppPalette::text, &AppPalette::background},
    {"text on surface", &AppPalette::text, &AppPalette::surface},
    {"text on surfaceMuted", &AppPalette::text, &AppPalette::surfaceMuted},
    {"textMuted on background", &AppPalette::textMuted, &AppPalette::background},
    {"textMuted on surface", &AppPalette::textMuted, &AppPalette::surface},
    {"textMuted on surfaceMuted", &AppPalette::textMuted, &AppPalette::surfaceMuted},
    {"textFaint on background", &AppPalette::textFaint, &AppPalette::background},
    {"textFaint on surface", &AppPalette::textFaint, &AppPalette::surface},
    {"accent on background", &AppPalette::accent, &AppPalette::background},
    {"accent on surface", &AppPalette::accent, &AppPalette::surface},
    {"danger on surface", &AppPalette::danger, &AppPalette::surface},
    {"danger on surfaceMuted (hovered sign-out)", &AppPalette::danger, &AppPalette::surfaceMuted},
};

// One text as a component paints it. fixedBy names the rule that sets both
// colours when the pair is not ours to choose; such a pair is listed, not failed.
// Disabled looks (half opacity, faint text in a disabled field) are left out:
// they show what cannot be used, and no reading of them is asked for.
void addRow(const QString &look, const char *what, const QColor &text, const Backdrop &backdrop,
            const char *fixedBy = nullptr)
{
    QTest::newRow(qPrintable(look + QLatin1Char(' ') + QLatin1String(what)))
        << text << backdrop << QString::fromLatin1(fixedBy ? fixedBy : "");
}

} // namespace

class TestTextContrast : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { AppPalette::apply(Brightness::light); }

    void textReadsOnItsBackground_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<Backdrop>("backdrop");
        QTest::addColumn<QString>("fixedBy");

        constexpr const char *kWhiteOnBrand = "white on the brand gradient";
        constexpr const char *kRailChip = "a tone badge on the selected rail entry's brand gradient";
        constexpr const char *kToneOnHover = "a tone badge on the hovered rail entry's fill";
        constexpr const char *kSegment = "white on the selected switch segment's accent";
        constexpr const char *kBell = "white on the bell's danger pill";
        constexpr const char *kLetterTile = "white on a service's letter-tile colour";
        constexpr const char *kSplashTitle = "the product name in the brand gradient";

        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // The components read the current palette.
            AppPalette::apply(brightness);
            const AppPalette &p = AppPalette::current();
            const QPalette theme = buildAppTheme(brightness).palette;
            const QString look = p.isDark ? QStringLiteral("dark") : QStringLiteral("light");
            const Backdrop brand = gradient(AppPalette::brandGradient());
            const QList<QColor> grounds{p.background, p.surface};

            for (const SlotPair &pair : kPlainTexts)
                addRow(look, pair.name, p.*pair.text, solid(p.*pair.ground));
            // The proxy's status card turns soft while connected.
            addRow(look, "text on the soft card", p.text, gradient(p.softCardGradient));
            addRow(look, "accent on the soft card", p.accent, gradient(p.softCardGradient));
            addRow(look, "textMuted on the soft card", p.textMuted, gradient(p.softCardGradient));

            // Stock widgets through the application theme.
            addRow(look, "field placeholder", theme.color(QPalette::PlaceholderText), solid(p.surfaceMuted));
            addRow(look, "selected field text", theme.color(QPalette::HighlightedText),
                   solid(p.surfaceMuted) + theme.color(QPalette::Highlight));
            addRow(look, "link on surface", theme.color(QPalette::Link), solid(p.surface));
            addRow(look, "tooltip", theme.color(QPalette::ToolTipText), solid(theme.color(QPalette::ToolTipBase)));
            addRow(look, "menu entry under the pointer", p.accentDeep, solid(p.surface) + p.accentSoft);

            // Option tiles: the selected one sits on the soft accent.
            addRow(look, "textMuted on a selected tile", p.textMuted, solid(p.surface) + p.accentSoft);
            addRow(look, "text on a selected tile", p.text, solid(p.surface) + p.accentSoft);

            // Badges on cards, sheets and the rail.
            for (const Tone tone : {Tone::neutral, Tone::accent, Tone::success, Tone::warning, Tone::danger, Tone::info}) {
                const QString name = toString(tone);
                for (const QColor &ground : grounds) {
                    const QString where = ground == p.surface ? QStringLiteral("surface") : QStringLiteral("background");
                    addRow(look, qPrintable(QStringLiteral("badge %1 on %2").arg(name, where)), toneColor(tone),
                           solid(ground) + StatusBadge::badgeFill(tone));
                }
                addRow(look, qPrintable(QStringLiteral("badge %1 on a hovered rail entry").arg(name)), toneColor(tone),
                       solid(p.surface) + p.surfaceMuted + StatusBadge::badgeFill(tone), kToneOnHover);
                addRow(look, qPrintable(QStringLiteral("badge %1 on the selected rail entry").arg(name)),
                       toneColor(tone), brand + StatusBadge::badgeFill(tone), kRailChip);
            }
            addRow(look, "badge Tone.brand", toneColor(Tone::brand), brand, kWhiteOnBrand);

            // Notices stand on pages and in cards.
            for (const Tone tone : {Tone::neutral, Tone::accent, Tone::success, Tone::warning, Tone::danger, Tone::info}) {
                NoticeBox notice(tone, QString());
                for (const QColor &ground : grounds) {
                    const QString where = ground == p.surface ? QStringLiteral("surface") : QStringLiteral("background");
                    addRow(look, qPrintable(QStringLiteral("notice %1 on %2").arg(toString(tone), where)),
                           notice.textColor(), solid(ground) + notice.fillColor());
                }
            }

            // Button labels on their fills; the ghost button has none.
            for (const auto variant : {PanelButtonVariant::primary, PanelButtonVariant::quiet, PanelButtonVariant::ghost,
                                       PanelButtonVariant::danger}) {
                PanelButton button(QStringLiteral("x"), variant);
                const QString name = toString(variant);
                switch (variant) {
                case PanelButtonVariant::primary:
                    addRow(look, qPrintable(name), button.labelColor(), brand, kWhiteOnBrand);
                    break;
                case PanelButtonVariant::quiet:
                    addRow(look, qPrintable(name), button.labelColor(), solid(p.surface));
                    break;
                case PanelButtonVariant::ghost:
                    for (const QColor &ground : grounds)
                        addRow(look, qPrintable(name + (ground == p.surface ? QStringLiteral(" on surface")
                                                                            : QStringLiteral(" on background"))),
                               button.labelColor(), solid(ground));
                    break;
                case PanelButtonVariant::danger:
                    addRow(look, qPrintable(name), button.labelColor(), solid(p.danger));
                    break;
                }
            }

            // Texts on the brand gradient: hero cards, offers, the sign-in
            // step card's header, the menu sheet's header, the selected rail entry.
            addRow(look, "white on brand", white(), brand, kWhiteOnBrand);
            addRow(look, "white 90 % on brand (offer quote)", white(0.90), brand, kWhiteOnBrand);
            addRow(look, "white 80 % on brand (eyebrows, member since, phone)", white(0.80), brand, kWhiteOnBrand);
            addRow(look, "white 75 % on brand (offer footnote)", white(0.75), brand, kWhiteOnBrand);
            addRow(look, "offer's filled button", rgb(0x3C168F), solid(Qt::white));

            // The shell.
            addRow(look, "rail entry hovered", p.text, solid(p.surface) + p.surfaceMuted);
            addRow(look, "bottom bar label", p.textMuted,
                   solid(p.background) + withAlpha(p.surface, p.isDark ? 0.86 : 0.92));
            addRow(look, "bottom bar selected label", p.accent,
                   solid(p.background) + withAlpha(p.surface, p.isDark ? 0.86 : 0.92));
            addRow(look, "switch segment", p.textMuted, solid(p.surfaceMuted));
            addRow(look, "switch segment selected", white(), solid(p.accent), kSegment);
            addRow(look, "bell count", white(), solid(p.danger), kBell);
            // The snack bar's fill and texts (dark fill on light pages, light fill on dark ones).
            const QColor snackFill = p.isDark ? QColor(Qt::white) : rgb(0x1C1726);
            addRow(look, "snack bar text", p.isDark ? rgb(0x1C1726) : QColor(Qt::white), solid(snackFill));
            addRow(look, "snack bar action", p.isDark ? rgb(0x6C35F2) : rgb(0xB49BFF), solid(snackFill));
            addRow(look, "error snack bar", p.isDark ? rgb(0x17171E) : QColor(Qt::white), solid(p.danger));
            // The title bar stays above a dialog's or a sheet's barrier.
            addRow(look, "title over a barrier", p.text, solid(p.background) + QColor(0x14, 0x0C, 0x28, 128));
            // Painted with a gradient on the page; opaque both, so the roles can swap.
            const PaletteGradient splashTitle =
                p.isDark ? PaletteGradient{{{0.0, rgb(0x9D7BFF)}, {1.0, rgb(0xD8CBFF)}}} : AppPalette::brandGradient();
            addRow(look, "splash title", p.background, gradient(splashTitle), kSplashTitle);

            for (const char *key : {"gpt", "grok", "perplexity", "gemini", "other"})
                addRow(look, qPrintable(QStringLiteral("letter tile ") + QLatin1String(key)), white(),
                       solid(ServiceLogo::tileColor(QString::fromLatin1(key))), kLetterTile);
        }
        AppPalette::apply(Brightness::light);
    }

    void textReadsOnItsBackground()
    {
        QFETCH(QColor, text);
        QFETCH(Backdrop, backdrop);
        QFETCH(QString, fixedBy);

        const double ratio = worstContrast(text, backdrop);
        if (!fixedBy.isEmpty() && ratio < kMinimumContrast)
            QEXPECT_FAIL("", qPrintable(QStringLiteral("%1 (%2:1), kept").arg(fixedBy).arg(ratio, 0, 'f', 2)), Continue);
        QVERIFY2(ratio >= kMinimumContrast, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }
};

QTEST_MAIN(TestTextContrast)
#include "tst_text_contrast.moc"
