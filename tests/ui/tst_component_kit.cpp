/*
 * Exercises the widget kit by building widgets, driving them through setters, synthetic clicks and
 * a wheel event, then reading back accessors or pixels from a grabbed image. Fonts, text direction
 * and the application font are set once before the first test, and checks on left and right depend
 * on that right-to-left setting. The current palette is shared by the whole process, so cleanup
 * returns it to light after each test. The last test lays the kit out in one window and saves a
 * picture for each brightness.
 */
#include "client/ui/action_card.h"
#include "client/ui/app_fonts.h"
#include "client/ui/app_logo.h"
#include "client/ui/app_palette.h"
#include "client/ui/chevron_icon.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/field_label.h"
#include "client/ui/icon_action.h"
#include "client/ui/icon_box.h"
#include "client/ui/icon_glyph.h"
#include "client/ui/icons.h"
#include "client/ui/info_panel.h"
#include "client/ui/info_row.h"
#include "client/ui/kit_label.h"
#include "client/ui/labeled_value.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/notice_box.h"
#include "client/ui/option_tile.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_card.h"
#include "client/ui/section_header.h"
#include "client/ui/service_logo.h"
#include "client/ui/shadow_cache.h"
#include "client/ui/sheet_handle.h"
#include "client/ui/sign_in_step_card.h"
#include "client/ui/status_badge.h"
#include "client/ui/tone.h"
#include "tests/support/backdrop.h"
#include "tests/support/screens.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRawFont>
#include <QWheelEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tarovel;

namespace {

// The rectangle fills the whole viewBox with currentColor, so any point of the drawn logo shows
// the substituted colour. The string ends exactly in the closing tag, which the rows that cut or
// extend it rely on.
const QString kSimpleSvg = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"currentColor\"/></svg>");

// QTest hands the press and release straight to w, not to whichever child lies under the centre
// point. A label or spinner in the middle therefore does not take the click first.
void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

} // namespace

class TestComponentKit : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test. The fonts are registered before kitFont is used, so that the
    // embedded family can be found. The application font serves widgets that set none themselves,
    // such as the plain QLineEdit fields in the gallery.
    void initTestCase()
    {
        registerAppFonts();
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QApplication::setFont(KitLabel::kitFont(14, 400));
    }

    // A cut line keeps its ellipsis at the text's own end: a Latin name in a
    // right-to-left label must not read as cut at its front.
    void elidedLineKeepsTheEllipsisAtTheTextsEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("direction");
        // True where the line must end in U+200E, the invisible left-to-right mark.
        QTest::addColumn<bool>("marked");
        const QString latin = QStringLiteral("Finland Helsinki premium route with a very long name");
        const QString persian = QStringLiteral("سرور بسیار سریع فنلاند با نامی بسیار بلند برای این ردیف");
        QTest::newRow("latin, right to left") << latin << int(Qt::RightToLeft) << true;
        QTest::newRow("latin, left to right") << latin << int(Qt::LeftToRight) << false;
        QTest::newRow("persian, right to left") << persian << int(Qt::RightToLeft) << false;
        // The text starts in Persian, so its own direction matches the label's and no mark is
        // needed despite the Latin word at the end.
        QTest::newRow("persian first, latin after") << persian + QStringLiteral(" Helsinki") << int(Qt::RightToLeft)
                                                    << false;
        // Digits are not strong letters and do not make the text left-to-right, so no mark is
        // expected.
        QTest::newRow("digits only") << QStringLiteral("1234567890123456789012345678901234567890") << int(Qt::RightToLeft)
                                     << false;
    }

    void elidedLineKeepsTheEllipsisAtTheTextsEnd()
    {
        QFETCH(QString, text);
        QFETCH(int, direction);
        QFETCH(bool, marked);
        const QFont font = KitLabel::kitFont(14, 400);
        const QString line = KitLabel::elidedLine(text, font, 120, Qt::LayoutDirection(direction));
        // 120 is too narrow for any of the rows, so each one has to come back cut.
        QVERIFY(line.contains(QChar(0x2026)));
        // An ellipsis has no direction of its own. At the end of a Latin text in a right-to-left
        // line it would take the line's direction and be drawn at the left, before the first word.
        // A left-to-right mark after it encloses it in Latin direction and holds it at the right.
        QCOMPARE(line.endsWith(QChar(0x200E)), marked);
        // A text that fits is left as it is.
        QCOMPARE(KitLabel::elidedLine(QStringLiteral("Alpha"), font, 400, Qt::LayoutDirection(direction)),
                 QStringLiteral("Alpha"));
    }

    // Called by QTest after each test and each data row, even a failed one. A test may therefore
    // leave the dark table applied without affecting the next.
    void cleanup()
    {
        AppPalette::apply(Brightness::light);
    }

    // The text form is the enum's type name, a dot and the value's name. One value of each enum
    // stands for the rest.
    void textForms()
    {
        QCOMPARE(toString(Tone::info), QStringLiteral("Tone.info"));
        QCOMPARE(toString(CardVariant::soft), QStringLiteral("CardVariant.soft"));
        QCOMPARE(toString(PanelButtonVariant::ghost), QStringLiteral("PanelButtonVariant.ghost"));
        QCOMPARE(toString(PanelButtonSize::md), QStringLiteral("PanelButtonSize.md"));
    }

    // A wrong codepoint draws nothing (or a box); every named icon must exist in the embedded font.
    void everyIconIsInTheFont_data()
    {
        QTest::addColumn<int>("codepoint");
        // Rows are named by hexadecimal codepoint, so a failure points directly at the icon's
        // value. newRow copies the name, which lets the temporary string go at the end of the
        // statement.
        for (Icon icon : Icons::all())
            QTest::newRow(qPrintable(QString::number(uint(icon), 16))) << int(icon);
    }

    void everyIconIsInTheFont()
    {
        QFETCH(int, codepoint);
        // Checked first, so that a missing font is reported as such and not as a missing glyph for
        // each icon.
        QVERIFY2(!Icons::fontFamily().isEmpty(), "the icon font is not embedded");
        QVERIFY(Icons::hasGlyph(Icon(codepoint)));
    }

    // Two names on one codepoint is a copied line: one of them draws the wrong glyph.
    void everyIconHasACodepointOfItsOwn()
    {
        QSet<uint> seen;
        for (Icon icon : Icons::all()) {
            QVERIFY2(!seen.contains(uint(icon)), qPrintable(QString::number(uint(icon), 16)));
            seen.insert(uint(icon));
        }
        // Icon::none is passed to setIcon to mean no icon. It must stay out of the list, or the
        // glyph test would look for it in the font.
        QVERIFY(!seen.contains(uint(Icon::none)));
    }

    // Finds the first and last rows with ink and compares the margins above and below. With ink in
    // rows 6 to 41 of a 48-row image, the top margin is 6 and the bottom one is 48 - 1 - 41 = 6.
    // Both must exceed 2 and may differ by at most 2.
    void iconFillsItsSquare()
    {
        const QImage img = Icons::pixmap(Icon::cropSquare, 48, Qt::black).toImage();
        // crop_square is a square outline centred in the em box: ink in the middle rows, none outside the em box.
        int inkTop = -1, inkBottom = -1;
        // Both bounds start at -1. An image without ink leaves them there, and the check on inkTop
        // then fails.
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                // Faint antialiased edge pixels do not count as ink; only those more than about
                // half opaque do.
                if (qAlpha(img.pixel(x, y)) > 128) {
                    // Rows are scanned from the top, so only the first inked pixel may set inkTop,
                    // while inkBottom moves down with each later one.
                    if (inkTop < 0)
                        inkTop = y;
                    inkBottom = y;
                }
            }
        }
        QVERIFY(inkTop > 2);
        QVERIFY(img.height() - 1 - inkBottom > 2);
        QVERIFY(qAbs(inkTop - (img.height() - 1 - inkBottom)) <= 2);
    }

    // The button gets an action and an after-icon before it starts loading, so what is checked is
    // loading overriding both. Ending the loading must bring the action back without setting it
    // again.
    void loadingButtonShowsSpinnerIgnoresTapsAndIsHalfOpaque()
    {
        int runs = 0;
        PanelButton button(QStringLiteral("ادامه"));
        button.setAction([&runs] { ++runs; });
        button.setIcon(Icon::arrowBack);
        button.setIconAfter(true);
        button.setLoading(true);
        button.resize(240, 48);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &PanelButton::clicked);

        // findChild returns a child whether or not it is shown, so visibility is checked on its
        // own. The same pointer is used after loading ends, which means the spinner has to be
        // hidden then, not deleted.
        auto *spinner = button.findChild<LoadingSpinner *>();
        QVERIFY(spinner);
        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->isSpinning());
        QCOMPARE(spinner->currentColor(), QColor(Qt::white));
        // The spinner stands before the label: at its right in right-to-left, and the after-icon is gone.
        auto *label = button.findChild<KitLabel *>();
        // Each geometry is in its parent's coordinates, so the comparison holds only while the
        // spinner and label share a parent.
        QVERIFY(spinner->geometry().center().x() > label->geometry().center().x());
        for (auto *glyph : button.findChildren<IconGlyph *>())
            QVERIFY(!glyph->isVisible());

        // A tap has two outlets, the stored action and the clicked signal. Both have to stay
        // silent while loading.
        click(&button);
        QCOMPARE(runs, 0);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(button.paintOpacity(), 0.5);

        // One click now gives a count of exactly 1. A tap remembered from the loading state would
        // have made it 2.
        button.setLoading(false);
        QVERIFY(!spinner->isVisible());
        click(&button);
        QCOMPARE(runs, 1);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(button.paintOpacity(), 1.0);
    }

    // Covers both ways of having no action: none ever set, and one set and then cleared.
    void buttonWithoutActionIsDisabled()
    {
        PanelButton button(QStringLiteral("ذخیره"));
        QSignalSpy clicked(&button, &PanelButton::clicked);
        button.resize(200, 48);
        button.show();
        click(&button);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(button.paintOpacity(), 0.5);
        // An empty lambda still counts as an action, so clearing it is what has to make the button
        // inert again.
        button.setAction([] {});
        button.clearAction();
        click(&button);
        QCOMPARE(clicked.count(), 0);
    }

    // The glow falls outside the button's own rectangle, so the button sits inside a larger host
    // and the host is what gets grabbed.
    void primaryGlowsOnlyWithAnAction()
    {
        QWidget host;
        auto *button = new PanelButton(QStringLiteral("ورود"), PanelButtonVariant::primary, PanelButtonSize::md, &host);
        button->setGeometry(40, 40, 200, 48);
        host.resize(300, 160);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!button->hasGlow());
        // Horizontally the middle of the button, 40 + 100, and 6 pixels under its bottom edge at
        // 40 + 48 = 88, which gives (140, 94). Widget and image positions match at a device pixel
        // ratio of 1.
        const QPoint below(140, 40 + 48 + 6);
        const QColor bare = host.grab().toImage().pixelColor(below);
        // The point must show the plain window colour first; otherwise the later difference would
        // not prove that a glow was drawn.
        QCOMPARE(bare, host.palette().color(QPalette::Window));

        button->setAction([] {});
        QVERIFY(button->hasGlow());
        QVERIFY(host.grab().toImage().pixelColor(below) != bare);

        // The action is still set here, so loading alone has to take the glow away.
        button->setLoading(true);
        QVERIFY(!button->hasGlow());
        PanelButton quiet(QStringLiteral("x"), PanelButtonVariant::quiet);
        quiet.setAction([] {});
        QVERIFY(!quiet.hasGlow());
    }

    // One button lives through both palettes, so labelColor has to follow the current palette and
    // not a colour kept from construction.
    void dangerLabelFollowsBrightness()
    {
        PanelButton button(QStringLiteral("حذف"), PanelButtonVariant::danger);
        button.setColor(fixedColor(Qt::green)); // ignored by danger
        AppPalette::apply(Brightness::dark);
        QCOMPARE(button.labelColor(), QColor(0x17, 0x17, 0x1E));
        AppPalette::apply(Brightness::light);
        QCOMPARE(button.labelColor(), QColor(Qt::white));
    }

    void givenColourOnlyForQuietAndGhost_data()
    {
        QTest::addColumn<PanelButtonVariant>("variant");
        QTest::addColumn<bool>("usesGiven");
        QTest::newRow("primary") << PanelButtonVariant::primary << false;
        QTest::newRow("quiet") << PanelButtonVariant::quiet << true;
        QTest::newRow("ghost") << PanelButtonVariant::ghost << true;
        QTest::newRow("danger") << PanelButtonVariant::danger << false;
    }

    void givenColourOnlyForQuietAndGhost()
    {
        QFETCH(PanelButtonVariant, variant);
        QFETCH(bool, usesGiven);
        PanelButton button(QStringLiteral("x"), variant);
        button.setColor(paletteSlot(&AppPalette::danger));
        // Rows that expect false need the variant's own label colour to differ from the given one.
        // That holds even for the danger variant, whose label is white in the light table and not
        // the palette's danger colour.
        QCOMPARE(button.labelColor() == AppPalette::current().danger, usesGiven);
    }

    // The two result columns are separate because isInlineSvg judges only the form of the text,
    // while the tile shows whether the logo could use it. Broken or oversized SVG passes the first
    // and still ends up as a tile.
    void inlineSvgRule_data()
    {
        QTest::addColumn<QString>("svg");
        QTest::addColumn<bool>("inlineSvg");
        QTest::addColumn<bool>("tile");
        QTest::newRow("plain") << kSimpleSvg << true << false;
        QTest::newRow("white space around") << QStringLiteral("\n  \t") + kSimpleSvg + QStringLiteral(" \r\n") << true << false;
        // The opening tag is matched with its case, so an uppercase one is refused.
        QString capital = kSimpleSvg;
        capital.replace(QStringLiteral("<svg"), QStringLiteral("<SVG"));
        QTest::newRow("capital opening tag") << capital << false << true;
        // The closing tag is six characters long, so this cuts off exactly that.
        QTest::newRow("no end tag") << kSimpleSvg.chopped(6) << false << true;
        QTest::newRow("text after end tag") << kSimpleSvg + QStringLiteral("<!-- -->") << false << true;
        // Starts and ends like an SVG, but closes a g element that was never opened. The form
        // check accepts it and the drawing falls back to the tile.
        QTest::newRow("broken inside") << QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect></g></svg>") << true << true;
        QTest::newRow("empty") << QString() << false << true;
        QString huge = kSimpleSvg;
        // The filler goes into an XML comment just after the opening tag, so the document stays
        // well formed. With kMaxSvgBytes characters of filler plus the markup around it, only the
        // size can cause the tile.
        huge.insert(huge.indexOf(QLatin1Char('>')) + 1, QStringLiteral("<!--") + QString(ServiceLogo::kMaxSvgBytes, QLatin1Char('x')) + QStringLiteral("-->"));
        QTest::newRow("over the size cap") << huge << true << true;
    }

    void inlineSvgRule()
    {
        QFETCH(QString, svg);
        QFETCH(bool, inlineSvg);
        QFETCH(bool, tile);
        QCOMPARE(ServiceLogo::isInlineSvg(svg), inlineSvg);
        ServiceLogo logo(QStringLiteral("gpt"), QStringLiteral("ChatGPT"), 48);
        logo.setSvg(svg);
        QCOMPARE(logo.showsLetterTile(), tile);
        // A tile shows the key's colour in the middle of its left edge; an SVG does not.
        const QColor edge = logo.grab().toImage().pixelColor(2, 24);
        QCOMPARE(edge == ServiceLogo::tileColor(QStringLiteral("gpt")), tile);
    }

    // Covers a value that is absent, as opposed to the empty string tested above, and a logo whose
    // setSvg was never called.
    void absentSvgGivesTheTile()
    {
        QVERIFY(!ServiceLogo::isInlineSvg(std::nullopt));
        ServiceLogo logo(QStringLiteral("gemini"), QStringLiteral("Gemini"), 40);
        QVERIFY(logo.showsLetterTile());
    }

    // The logo is built anew after each apply, so this covers the colour at first drawing, not a
    // change on a living widget.
    void svgCurrentColourIsTheTextColour()
    {
        for (Brightness b : {Brightness::light, Brightness::dark}) {
            AppPalette::apply(b);
            ServiceLogo logo(QStringLiteral("x"), QStringLiteral("x"), 40);
            logo.setSvg(kSimpleSvg);
            QCOMPARE(logo.grab().toImage().pixelColor(20, 20), AppPalette::current().text);
        }
    }

    // The name is trimmed, then counted in characters as a reader sees them. Up to three give one
    // letter, four or more give two, and nothing left gives the Arabic question mark.
    void tileLetters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letters");
        QTest::newRow("two letters") << QStringLiteral("ab") << QStringLiteral("a");
        // left(3) makes this "Gro", the longest name that still gets a single letter.
        QTest::newRow("three letters") << QStringLiteral("Grok") .left(3) << QStringLiteral("G");
        QTest::newRow("four letters") << QStringLiteral("Grok") << QStringLiteral("Gr");
        QTest::newRow("six letters") << QStringLiteral("Gemini") << QStringLiteral("Ge");
        QTest::newRow("persian") << QStringLiteral("  جمنای  ") << QStringLiteral("جم");
        // Trimming leaves "x y". The inner space counts, which makes three characters and so one
        // letter.
        QTest::newRow("trimmed short") << QStringLiteral("   x y ") << QStringLiteral("x");
        QTest::newRow("spaces only") << QStringLiteral("    ") << QStringLiteral("؟");
        QTest::newRow("empty") << QString() << QStringLiteral("؟");
        // e + combining acute is one character, so "émile" has five and gives two.
        QTest::newRow("combining start") << QStringLiteral("e\u0301mile") << QStringLiteral("e\u0301m");
        // The letter e with its two marks is one character; with a and b that makes three, so one
        // is shown and it keeps both marks.
        QTest::newRow("combining short") << QStringLiteral("e\u0301\u0323ab") << QStringLiteral("e\u0301\u0323");
        // Thumbs up with a skin tone and two letters: three characters, one shown, never half an emoji.
        QTest::newRow("emoji with modifier") << QStringLiteral("\U0001F44D\U0001F3FDab") << QStringLiteral("\U0001F44D\U0001F3FD");
        // Zero-width joiners tie the three people into one character. With the four letters of
        // "team" that makes five, so the whole family and the t are shown.
        QTest::newRow("emoji sequence long") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467team")
                                            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467t");
    }

    void tileLetters()
    {
        QFETCH(QString, name);
        QFETCH(QString, letters);
        QCOMPARE(ServiceLogo::tileLetters(name), letters);
    }

    void tileColourByExactKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("gpt") << QStringLiteral("gpt") << QColor(0x10A37F);
        QTest::newRow("grok") << QStringLiteral("grok") << QColor(0x111111);
        QTest::newRow("perplexity") << QStringLiteral("perplexity") << QColor(0x20808D);
        QTest::newRow("gemini") << QStringLiteral("gemini") << QColor(0x4285F4);
        // The key is compared as it stands, neither folded to lower case nor trimmed. This row and
        // the padded one therefore get the default colour that unknown keys get.
        QTest::newRow("capitals") << QStringLiteral("GPT") << QColor(0x6C35F2);
        QTest::newRow("padded") << QStringLiteral(" gpt") << QColor(0x6C35F2);
        QTest::newRow("other") << QStringLiteral("claude") << QColor(0x6C35F2);
    }

    void tileColourByExactKey()
    {
        QFETCH(QString, key);
        QFETCH(QColor, colour);
        QCOMPARE(ServiceLogo::tileColor(key), colour);
    }

    // Steps count from 0, so the number of lit bars is one more than the step.
    void stepCardLightsBarsUpToTheStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("lit");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("1") << 1 << 2;
        QTest::newRow("2") << 2 << 3;
    }

    void stepCardLightsBarsUpToTheStep()
    {
        QFETCH(int, step);
        QFETCH(int, lit);
        SignInStepCard card(QStringLiteral("پنل اشتراکی تارول"), QStringLiteral("ورود"), QStringLiteral("متن"), step);
        QCOMPARE(card.litBarCount(), lit);
        // Checks each bar by position as well, since the right count could still come from the
        // wrong bars.
        for (int i = 0; i < SignInStepCard::kSteps; ++i)
            QCOMPARE(card.isBarLit(i), i <= step);
    }

    void stepCardAnimatesToTheNewStep()
    {
        SignInStepCard card(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), 0);
        card.resize(420, 300);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QWidget *bars = nullptr;
        // The bar strip is recognised only by its height of 4, and the last match wins. A
        // different strip height, or another child this tall, breaks the lookup.
        for (auto *w : card.findChildren<QWidget *>())
            if (w->height() == 4)
                bars = w;
        QVERIFY(bars);
        // The last bar is the left one in right-to-left.
        const QPoint lastBar = bars->mapTo(&card, QPoint(10, 2));
        // An unlit bar must not be white to begin with, or the wait for white below would succeed
        // at once.
        QVERIFY(card.grab().toImage().pixelColor(lastBar) != QColor(Qt::white));
        card.setStep(2);
        // The count follows the step immediately, while the painted colour gets there over time.
        // That is why the pixel is polled with a fresh grab and not compared once.
        QCOMPARE(card.litBarCount(), 3);
        // The colour change runs for 200 ms and then stays white.
        QTRY_COMPARE_WITH_TIMEOUT(card.grab().toImage().pixelColor(lastBar), QColor(Qt::white), 1000);
    }

    // The same tile is tested without and then with an action, so setAction has to lift both the
    // dimming and the block on clicks without a rebuild.
    void optionTileWithoutActionIsHalfOpaqueAndInert()
    {
        OptionTile tile(QStringLiteral("تلگرام"), QStringLiteral("پیام‌رسان"));
        tile.resize(360, 72);
        tile.show();
        QSignalSpy clicked(&tile, &OptionTile::clicked);
        click(&tile);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(tile.paintOpacity(), 0.5);

        int runs = 0;
        tile.setAction([&runs] { ++runs; });
        QCOMPARE(tile.paintOpacity(), 1.0);
        click(&tile);
        QCOMPARE(runs, 1);
        QCOMPARE(clicked.count(), 1);
    }

    // isVisible is true for a child only when its parents are shown too, so the card is shown
    // before the labels are counted. The one visible label is the title.
    void actionCardLeavesOutAnEmptySubtitle()
    {
        ActionCard card(Icon::person, QStringLiteral("حساب کاربری"), QString());
        card.resize(400, 80);
        card.show();
        QVERIFY(!card.showsSubtitle());
        const auto labels = card.findChildren<KitLabel *>();
        int visible = 0;
        for (auto *l : labels)
            visible += l->isVisible() ? 1 : 0;
        QCOMPARE(visible, 1);
        card.setSubtitle(QStringLiteral("ویرایش نام"));
        QVERIFY(card.showsSubtitle());
    }

    // Without an action the card stays silent and does not emit clicked. An empty action is enough
    // to make it respond.
    void cardTapRunsItsAction()
    {
        PanelCard card;
        card.resize(200, 100);
        card.show();
        QSignalSpy clicked(&card, &PanelCard::clicked);
        click(&card);
        QCOMPARE(clicked.count(), 0);
        card.setAction([] {});
        click(&card);
        QCOMPARE(clicked.count(), 1);
    }

    // At 80 pixels the text needs more than two lines, which the last check confirms by lifting
    // the limit; a maximum of 0 means no limit.
    void labelStopsAtMaxLinesWithEllipsis()
    {
        KitLabel label(QStringLiteral("این یک متن بسیار طولانی است که باید در دو خط کوتاه شود و بقیه‌ی آن دیده نشود"));
        label.setPixelSize(12);
        label.setLineHeight(1.7);
        label.setMaxLines(2);
        QCOMPARE(label.lineCountForWidth(80), 2);
        // The height comes from the line height, not the font's own metrics: 2 lines of 12 pixels
        // at 1.7 are 40.8, rounded up to 41.
        QCOMPARE(label.heightForWidth(80), qCeil(2 * 12 * 1.7));
        label.setMaxLines(0);
        QVERIFY(label.lineCountForWidth(80) > 2);
    }

    void noticeInfoUsesTheAccentLook()
    {
        NoticeBox info(Tone::info, QStringLiteral("x"));
        // Info notices borrow the accent's deep colour for their text and do not use the palette's
        // info colour.
        QCOMPARE(info.textColor(), AppPalette::current().accentDeep);
        QCOMPARE(info.fillColor(), QColor(0xF5F1FF));
        AppPalette::apply(Brightness::dark);
        // The existing box has to pick up the dark fill. Alpha 38 of 255 is about 15 percent.
        QCOMPARE(info.fillColor(), QColor(0x86, 0x5C, 0xFF, 38));
        NoticeBox danger(Tone::danger, QStringLiteral("x"));
        QColor tenth = AppPalette::current().danger;
        // QColor compares alpha more finely than 8 bits, so the expected colour is built from the
        // fraction. setAlpha(26) would look the same and still not be equal.
        tenth.setAlphaF(0.10);
        QCOMPARE(danger.fillColor(), tenth);
    }

    void shadowReachesFurtherBelowThanAbove()
    {
        const BoxShadow shadow = AppPalette::table(Brightness::dark).shadowSmall;
        const QImage img = ShadowCache::pixmap(QSizeF(100, 60), 20, shadow, 1).toImage();
        const qreal ext = ShadowCache::extent(shadow);
        // The picture has room for the blur on each side, so the box itself starts at (ext, ext)
        // and ends at ext + 60 vertically.
        QCOMPARE(img.size(), QSize(int(100 + 2 * ext), int(60 + 2 * ext)));
        const int x = img.width() / 2;
        // Both samples lie 4 pixels outside the box, one under its bottom edge and one over its
        // top. The shadow is shifted down by 8, so the lower one must be more opaque.
        QVERIFY(qAlpha(img.pixel(x, int(ext + 60 + 4))) > qAlpha(img.pixel(x, int(ext - 4))));
    }

    void pageBodyCentresAColumnOfAtMostTheMaximumWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("columnWidth");
        QTest::newRow("wide") << 1000 << 720;
        // Below the maximum the column takes the width left by 16 pixels of margin on each side,
        // here 468.
        QTest::newRow("narrow") << 500 << 500 - 2 * 16;
    }

    void pageBodyCentresAColumnOfAtMostTheMaximumWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, columnWidth);
        PageBody body(PageBody::kNarrow);
        auto *card = new PanelCard;
        card->setChild(new KitLabel(QStringLiteral("متن")));
        body.addChild(card);
        body.resize(windowWidth, 600);
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        QCOMPARE(card->width(), columnWidth);
        const QRect inViewport(card->mapTo(body.viewport(), QPoint(0, 0)), card->size());
        // QRect::right() is left + width - 1, so the extra 1 gives the true gap. A 720 wide card
        // at 140 in a 1000 wide viewport has right() 859 and a gap of 1000 - 859 - 1 = 140. One
        // pixel of rounding is allowed.
        QVERIFY(qAbs(inViewport.left() - (body.viewport()->width() - inViewport.right() - 1)) <= 1);
        QCOMPARE(inViewport.top(), 22);
    }

    // A page too short to scroll still answers a pull past its top.
    void pageBodyWheelPastTheTopAsksForRefresh()
    {
        PageBody body;
        body.addChild(new KitLabel(QStringLiteral("متن")));
        body.resize(400, 400);
        body.show();
        QSignalSpy refresh(&body, &PageBody::refreshRequested);
        // An angle delta of 240 is two notches of an ordinary wheel turned up, with no pixel delta
        // and no scroll phase. Two notches in one event must still ask for a single refresh.
        QWheelEvent up(QPointF(100, 100), body.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 240), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent to the viewport, where a scroll area receives its wheel events. sendEvent returns
        // after delivery, so the count can be read right away.
        QApplication::sendEvent(body.viewport(), &up);
        QCOMPARE(refresh.count(), 1);
    }

    void gallery_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<QString>("picture");
        QTest::newRow("light") << Brightness::light << QStringLiteral("kit-light");
        QTest::newRow("dark") << Brightness::dark << QStringLiteral("kit-dark");
    }

    // The palette is applied before anything is built, so widgets that read colours in their
    // constructor get the right table. Apart from the window being exposed and the picture saved,
    // nothing is asserted; the result is meant to be looked at.
    void gallery()
    {
        QFETCH(Brightness, brightness);
        QFETCH(QString, picture);
        AppPalette::apply(brightness);

        testsupport::Backdrop window;
        window.resize(900, 1700);
        // The layouts hang from the window before widgets are added, so each added widget becomes
        // a child of the window and is deleted with it. That is why the bare new calls below need
        // no delete.
        auto *columns = new QHBoxLayout(&window);
        columns->setContentsMargins(24, 24, 24, 24);
        columns->setSpacing(28);
        auto *left = new QVBoxLayout;
        auto *right = new QVBoxLayout;
        left->setSpacing(14);
        right->setSpacing(14);
        columns->addLayout(left, 1);
        columns->addLayout(right, 1);

        left->addWidget(new PageHeader(QStringLiteral("اشتراک من"), QStringLiteral("همه‌ی اشتراک‌های فعال شما در یک نگاه")));
        auto *section = new SectionHeader(QStringLiteral("سرویس‌ها"), QStringLiteral("سرویس‌هایی که به آن‌ها دسترسی دارید"));
        auto *all = new PanelButton(QStringLiteral("همه"), PanelButtonVariant::quiet, PanelButtonSize::sm);
        // Controls without an action are drawn dimmed. Empty actions like this one give the
        // enabled look in the picture.
        all->setAction([] {});
        section->setAction(all);
        left->addWidget(section);

        auto *badges = new QHBoxLayout;
        badges->setSpacing(6);
        auto addBadge = [&](const QString &t, Tone tone, bool dot, Icon icon) {
            auto *b = new StatusBadge(t, tone);
            b->setDot(dot);
            b->setIcon(icon);
            badges->addWidget(b);
        };
        addBadge(QStringLiteral("عادی"), Tone::neutral, false, Icon::none);
        addBadge(QStringLiteral("ویژه"), Tone::accent, false, Icon::none);
        addBadge(QStringLiteral("برند"), Tone::brand, false, Icon::none);
        addBadge(QStringLiteral("روشن"), Tone::success, true, Icon::none);
        addBadge(QStringLiteral("هشدار"), Tone::warning, false, Icon::warning);
        addBadge(QStringLiteral("۲"), Tone::danger, false, Icon::none);
        addBadge(QStringLiteral("اطلاع"), Tone::info, false, Icon::none);
        badges->addStretch();
        left->addLayout(badges);

        auto *notice = new NoticeBox(Tone::info);
        notice->setTitle(QStringLiteral("اتصال VPN شناسایی شد"));
        notice->setText(QStringLiteral("برای ورود، لطفاً "), QStringLiteral("VPN را خاموش کنید"), QStringLiteral(" و دوباره تلاش کنید."));
        left->addWidget(notice);
        left->addWidget(new NoticeBox(Tone::success, QStringLiteral("کد تأیید ارسال شد.")));
        left->addWidget(new NoticeBox(Tone::warning, QStringLiteral("اشتراک شما به زودی پایان می‌یابد.")));
        left->addWidget(new NoticeBox(Tone::danger, QStringLiteral("کد وارد شده درست نیست.")));

        // Adds the finished row to the left column at once, so the order of calls is the order on
        // screen. The trailing stretch keeps the buttons at their own width, gathered at the right
        // in right-to-left.
        auto buttonRow = [&](std::initializer_list<PanelButton *> buttons) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            for (auto *b : buttons)
                row->addWidget(b);
            row->addStretch();
            left->addLayout(row);
        };
        // With action set to false the button keeps its disabled look.
        auto make = [](const QString &t, PanelButtonVariant v, PanelButtonSize s, bool action, Icon icon = Icon::none) {
            auto *b = new PanelButton(t, v, s);
            if (action)
                b->setAction([] {});
            b->setIcon(icon);
            return b;
        };
        buttonRow({make(QStringLiteral("ادامه"), PanelButtonVariant::primary, PanelButtonSize::md, true),
                   make(QStringLiteral("ویرایش"), PanelButtonVariant::quiet, PanelButtonSize::md, true, Icon::edit),
                   make(QStringLiteral("انصراف"), PanelButtonVariant::ghost, PanelButtonSize::md, true),
                   make(QStringLiteral("حذف"), PanelButtonVariant::danger, PanelButtonSize::md, true)});
        auto *loading = make(QStringLiteral("در حال ارسال"), PanelButtonVariant::primary, PanelButtonSize::md, true);
        loading->setLoading(true);
        auto *after = make(QStringLiteral("بعدی"), PanelButtonVariant::quiet, PanelButtonSize::sm, true, Icon::arrowBack);
        after->setIconAfter(true);
        buttonRow({loading, make(QStringLiteral("غیرفعال"), PanelButtonVariant::primary, PanelButtonSize::md, false)});
        buttonRow({after, make(QStringLiteral("کوچک"), PanelButtonVariant::danger, PanelButtonSize::sm, true, Icon::logout),
                   make(QStringLiteral("بی‌صدا"), PanelButtonVariant::ghost, PanelButtonSize::sm, true, Icon::close)});
        auto *wide = make(QStringLiteral("ورود به پنل"), PanelButtonVariant::primary, PanelButtonSize::md, true, Icon::login);
        // Goes straight into the column and not through buttonRow, whose stretch would share the
        // spare width.
        wide->setExpand(true);
        left->addWidget(wide);

        // The ink is a PaletteColor, so a caller can pass a palette slot or, as the brand card
        // does, a fixed white.
        auto cardWith = [](CardVariant v, const QString &text, PaletteColor ink) {
            auto *card = new PanelCard(v);
            auto *label = new KitLabel(text);
            label->setWeight(700);
            label->setColor(std::move(ink));
            card->setChild(label);
            return card;
        };
        left->addWidget(cardWith(CardVariant::normal, QStringLiteral("کارت عادی با حاشیه و سایه‌ی کوچک"), paletteSlot(&AppPalette::text)));
        auto *soft = cardWith(CardVariant::soft, QStringLiteral("کارت نرم با گرادیان"), paletteSlot(&AppPalette::accentDeep));
        left->addWidget(soft);
        auto *brand = cardWith(CardVariant::brand, QStringLiteral("کارت برند با دایره‌ی تزئینی"), fixedColor(Qt::white));
        brand->setRadius(PanelCard::kHeroRadius);
        brand->setPadding(20, 28);
        left->addWidget(brand);
        left->addWidget(new FieldLabel(QStringLiteral("شماره موبایل")));
        auto *phone = new QLineEdit(QStringLiteral("09121234567"));
        left->addWidget(phone);
        left->addWidget(new SheetHandle);
        // Takes up the height left over, so the widgets above are not spread down the column.
        left->addStretch();

        auto *icons = new QHBoxLayout;
        icons->setSpacing(10);
        icons->addWidget(new IconBox(Icon::wallet, 40));
        auto *dangerBox = new IconBox(Icon::devices, 40);
        // The fill is a function of the palette it is given, so the tint comes from that palette's
        // own danger colour, at 12 percent.
        dangerBox->setFill([](const AppPalette &p) { return withAlpha(p.danger, 0.12); });
        dangerBox->setIconColor(paletteSlot(&AppPalette::danger));
        icons->addWidget(dangerBox);
        auto *menu = new IconAction(Icon::menu, QStringLiteral("منو"));
        menu->setAction([] {});
        icons->addWidget(menu);
        icons->addWidget(new IconAction(Icon::close, QStringLiteral("بستن")));
        icons->addWidget(new ChevronIcon);
        icons->addWidget(new LoadingSpinner);
        icons->addWidget(new AppLogo(34));
        icons->addWidget(new AppLogo(72));
        icons->addStretch();
        right->addLayout(icons);

        auto *logos = new QHBoxLayout;
        logos->setSpacing(10);
        logos->addWidget(new ServiceLogo(QStringLiteral("gpt"), QStringLiteral("ChatGPT"), 48));
        logos->addWidget(new ServiceLogo(QStringLiteral("gemini"), QStringLiteral("Gemini"), 48));
        // A two-letter name gives a single letter on the tile.
        logos->addWidget(new ServiceLogo(QStringLiteral("grok"), QStringLiteral("AI"), 48));
        logos->addWidget(new ServiceLogo(QStringLiteral("perplexity"), QStringLiteral("پرپلکسیتی"), 48));
        // An unknown key gets the default colour, and three characters give one, so the tile holds
        // just the emoji with its skin tone.
        logos->addWidget(new ServiceLogo(QStringLiteral("other"), QStringLiteral("\U0001F44D\U0001F3FDab"), 48));
        auto *svg = new ServiceLogo(QStringLiteral("x"), QStringLiteral("x"), 48);
        // Both shapes are stroked in currentColor, so the drawing takes the palette's text colour
        // and stays readable in either table.
        svg->setSvg(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><circle cx=\"12\" cy=\"12\" r=\"9\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\"/><path d=\"M7 12h10\" stroke=\"currentColor\" stroke-width=\"2\"/></svg>"));
        logos->addWidget(svg);
        logos->addStretch();
        right->addLayout(logos);

        auto *info = new InfoPanel;
        auto *value = new KitLabel(QStringLiteral("۱۲ روز"));
        value->setWeight(800);
        info->addChild(new LabeledValue(Icon::receipt, QStringLiteral("زمان باقی‌مانده"), value));
        info->addChild(new StatusBadge(QStringLiteral("فعال"), Tone::success));
        right->addWidget(info);
        right->addWidget(new InfoRow(Icon::person, QStringLiteral("نام"), QStringLiteral("سارا محمدی")));
        right->addWidget(new InfoRow(Icon::phone, QStringLiteral("موبایل"), QStringLiteral("+98 912 123 4567"), true));

        auto *selected = new OptionTile(QStringLiteral("تلگرام"), QStringLiteral("پیام‌رسان پیش‌فرض"));
        selected->setIcon(Icon::telegram);
        selected->setSelected(true);
        selected->setAction([] {});
        selected->setTrailing(new StatusBadge(QStringLiteral("انتخاب شده"), Tone::accent));
        right->addWidget(selected);
        auto *plain = new OptionTile(QStringLiteral("بله"));
        plain->setIcon(Icon::sms);
        plain->setAction([] {});
        right->addWidget(plain);
        // No action is set, so this tile shows the half-opaque state beside the selected and the
        // plain one.
        auto *off = new OptionTile(QStringLiteral("غیرفعال"), QStringLiteral("بدون عمل"));
        right->addWidget(off);

        auto *account = new ActionCard(Icon::person, QStringLiteral("حساب کاربری"), QStringLiteral("نام، شماره موبایل و دستگاه‌های فعال"));
        account->setAction([] {});
        right->addWidget(account);
        // The empty subtitle is left out, so this card shows the title alone.
        auto *support = new ActionCard(Icon::supportAgent, QStringLiteral("پشتیبانی"), QString());
        support->setAction([] {});
        right->addWidget(support);

        auto *empty = new EmptyState(Icon::receipt, QStringLiteral("فاکتوری ندارید"), QStringLiteral("پس از اولین خرید، فاکتورها اینجا دیده می‌شوند."));
        right->addWidget(empty);
        right->addWidget(new ErrorState(QStringLiteral("اتصال به سرور برقرار نشد."), [] {}));

        auto *form = new QWidget;
        auto *formRows = new QVBoxLayout(form);
        // A layout brings margins from the style by default. Without this the fields would be set
        // in further than the card's own texts.
        formRows->setContentsMargins(0, 0, 0, 0);
        formRows->addWidget(new FieldLabel(QStringLiteral("کد تأیید")));
        formRows->addWidget(new QLineEdit);
        // Step 1 lights two bars, so the picture has lit bars after the first.
        auto *step = new SignInStepCard(QStringLiteral("پنل اشتراکی تارول"), QStringLiteral("ورود یا ثبت\u200cنام"),
                                        QStringLiteral("کد ۵ رقمی پیامک\u200cشده را وارد کنید"), 1, form, nullptr);
        right->addWidget(step);
        right->addStretch();

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(260); // let the step bars settle
        QVERIFY(testsupport::saveScreen(window, picture));
    }
};

// The tests create widgets, so this main has to provide a full QApplication.
QTEST_MAIN(TestComponentKit)
#include "tst_component_kit.moc"
