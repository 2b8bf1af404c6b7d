/*
 * Checks how long text is cut for display: the result stays within a bound that counts the
 * ellipsis, and the cut does not split a character as the reader sees it. A table of small bounds
 * covers shownText(), and a second one covers shownLine() and shownBody() at and past their own
 * bounds. The last test puts the longest cut texts into a card and limits how long showing it may
 * stall.
 */
#include "client/ui/icon_title_body.h"
#include "client/ui/kit_label.h"
#include "client/ui/shown_text.h"
#include "tests/support/huge_texts.h"
#include "tests/support/stall_watch.h"
#include "tests/support/ui_test_setup.h"

#include <QTest>

using namespace tarovel;

namespace {

const QString kEllipsis = QStringLiteral("…");

struct Row
{
    const char *name;
    QString text;
    // Counted in UTF-16 units, as QString::size() does, so an emoji outside the BMP takes two.
    int maxChars;
    QString shown;
};

} // namespace

class TestShownText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }

    void cutsOnACharacterBoundary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("shown");

        // Small bounds keep the rows readable; "room" is one less, for the ellipsis.
        const QString tremolo = QStringLiteral("\U0001D167"); // a combining mark outside the BMP
        // With a bound of 6 the room is 5. In "abcd", emoji, "x" the fifth unit is the first half
        // of the emoji, so the cut falls back to 4. In "abcde", accent, "f" it would part the e
        // from its accent, so the e goes too. The flag fills units 3 to 6 and is dropped whole,
        // leaving "ab". In the last row the bound is 5 and the room 4: the letter and one two-unit
        // mark take 3, a second mark would reach 5, so only one stays.
        const QList<Row> rows{
            {"short text unchanged", QStringLiteral("سلام"), 6, QStringLiteral("سلام")},
            {"empty", QString(), 6, QString()},
            {"exactly the bound", QStringLiteral("abcdef"), 6, QStringLiteral("abcdef")},
            {"one past the bound", QStringLiteral("abcdefg"), 6, QStringLiteral("abcde") + kEllipsis},
            {"surrogate pair across the cut", QStringLiteral("abcd\U0001F600x"), 6, QStringLiteral("abcd") + kEllipsis},
            {"surrogate pair before the cut", QStringLiteral("abc\U0001F600xy"), 6,
             QStringLiteral("abc\U0001F600") + kEllipsis},
            {"combining mark after the cut", QStringLiteral("abcde\u0301f"), 6, QStringLiteral("abcd") + kEllipsis},
            {"Persian letters keep their marks", QStringLiteral("بَبَبَبَ"), 6, QStringLiteral("بَبَ") + kEllipsis},
            {"zero-width non-joiner stays with its letter", QStringLiteral("می\u200cخواهم"), 3,
             QStringLiteral("م") + kEllipsis},
            {"Persian words", QStringLiteral("سلام دنیای بزرگ"), 8, QStringLiteral("سلام دن") + kEllipsis},
            {"no blank before the ellipsis", QStringLiteral("سلام دنیا"), 6, QStringLiteral("سلام") + kEllipsis},
            {"flag not split", QStringLiteral("ab\U0001F1EE\U0001F1F7cd"), 6, QStringLiteral("ab") + kEllipsis},
            {"joined emoji not split", QStringLiteral("a\U0001F468\u200D\U0001F469\u200D\U0001F467"), 6,
             QStringLiteral("a") + kEllipsis},
            // One cluster longer than the bound is cut between code points.
            {"endless marks", QStringLiteral("a") + QString(10, QChar(0x0301)), 6,
             QStringLiteral("a") + QString(4, QChar(0x0301)) + kEllipsis},
            {"endless marks outside the BMP", QStringLiteral("a") + tremolo.repeated(5), 5,
             QStringLiteral("a") + tremolo + kEllipsis},
        };
        for (const Row &row : rows)
            QTest::newRow(row.name) << row.text << row.maxChars << row.shown;
    }

    void cutsOnACharacterBoundary()
    {
        QFETCH(QString, text);
        QFETCH(int, maxChars);
        QFETCH(QString, shown);
        QCOMPARE(shownText(text, maxChars), shown);
        // QCOMPARE returns on a mismatch, so here the expected text equals the result and the
        // bound holds for both.
        QVERIFY(shown.size() <= maxChars);
    }

    void linesAndBodiesHaveTheirBounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("body");
        // QTest matches column types exactly, so the values streamed in and the QFETCH below have
        // to be qsizetype as well.
        QTest::addColumn<qsizetype>("size");
        const QString line(kShownLineChars, QLatin1Char('x'));
        const QString body(kShownBodyChars, QLatin1Char('x'));
        QTest::newRow("line at its bound") << line << false << kShownLineChars;
        QTest::newRow("line past its bound") << line + QLatin1Char('x') << false << kShownLineChars;
        QTest::newRow("a body's length as a line") << body << false << kShownLineChars;
        QTest::newRow("body at its bound") << body << true << kShownBodyChars;
        QTest::newRow("a megabyte as a body") << testsupport::hugeWord() << true << kShownBodyChars;
        QTest::newRow("a megabyte as a line") << testsupport::hugeWords() << false << kShownLineChars;
    }

    void linesAndBodiesHaveTheirBounds()
    {
        QFETCH(QString, text);
        QFETCH(bool, body);
        QFETCH(qsizetype, size);
        const QString shown = body ? shownBody(text) : shownLine(text);
        // Here size is the bound, not the expected length: text at or under it must come back
        // untouched, without an ellipsis, so the checks below don't apply.
        if (text.size() <= size) {
            QCOMPARE(shown, text);
            return;
        }
        // A blank before the cut goes with it.
        QVERIFY(shown.size() <= size && shown.size() >= size - 1);
        QVERIFY(shown.endsWith(kEllipsis));
        // The ellipsis is a single unit, so chopping one leaves the kept part, which must be an
        // unaltered start of the text.
        QVERIFY(text.startsWith(shown.chopped(1)));
    }

    // The slowest body a label can be given, one word without a break, laid
    // out and painted in a card held to a phone's width, as a page holds it.
    void longestBodyLaysOutAtOnce()
    {
        const IconTitleBodyStyle style{.iconAlignment = Qt::AlignTop};
        // Both texts are cut before the card gets them, so the card is measured with the longest
        // strings these functions let through.
        IconTitleBody card(style, Icon::info, shownLine(testsupport::hugeWord()));
        card.setSubtitle(shownBody(testsupport::hugeWord()));
        // Made before the width is set and the card shown, so that it is already in place when the
        // layout and first paint happen.
        testsupport::StallWatch watch;
        card.setFixedWidth(420);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE_LT(watch.longestMsOnceShown(card), testsupport::StallWatch::kAnswerWithinMs);
        // Confirms that the timing was for a full-length body: the word has no blank to drop at
        // the cut, so the text fills the bound exactly, ellipsis included.
        QCOMPARE(card.subtitleLabel()->text().size(), kShownBodyChars);
    }
};

QTEST_MAIN(TestShownText)
#include "tst_shown_text.moc"
