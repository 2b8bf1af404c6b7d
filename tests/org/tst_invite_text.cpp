// The invitation text as people paste it: one person per line, semicolon or
// Arabic comma, a number and maybe a name. The expected values are what the
// original JavaScript expression gives for the same text.

#include "client/org/invite_text.h"

#include <QTest>

using namespace tarovel;

using People = QList<InvitePerson>;

// Lets a QList of this type be a column of the data table and be read back with QFETCH.
Q_DECLARE_METATYPE(tarovel::InvitePerson)

namespace tarovel {
// QCOMPARE finds this by argument-dependent lookup, so it has to stand in the namespace of
// InvitePerson. Qt Test frees the text with delete[], which is why it comes from qstrdup.
char *toString(const InvitePerson &person)
{
    return qstrdup(QString(person.phone + QStringLiteral(" | ") + person.name).toUtf8().constData());
}
} // namespace tarovel

class TestInviteText : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void longLinesStayFast();
};

void TestInviteText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<People>("expected");

    QTest::newRow("empty") << QString() << People{};
    QTest::newRow("digits and name") << QStringLiteral("09121234567 علی رضایی") << People{{QStringLiteral("09121234567"), QStringLiteral("علی رضایی")}};
    // Spaces between digits belong to the number, which keeps them as typed.
    QTest::newRow("grouped digits") << QStringLiteral("0912 123 4567") << People{{QStringLiteral("0912 123 4567"), QStringLiteral("")}};
    // A line that doesn't split into number and name is not dropped: all of it becomes the phone
    // and the name stays empty.
    QTest::newRow("too short") << QStringLiteral("12345") << People{{QStringLiteral("12345"), QStringLiteral("")}};
    QTest::newRow("semicolon and arabic comma") << QStringLiteral("09121111111;09122222222،09123333333") << People{{QStringLiteral("09121111111"), QStringLiteral("")}, {QStringLiteral("09122222222"), QStringLiteral("")}, {QStringLiteral("09123333333"), QStringLiteral("")}};
    QTest::newRow("blank lines") << QStringLiteral("09121111111\n\n   \n09122222222") << People{{QStringLiteral("09121111111"), QStringLiteral("")}, {QStringLiteral("09122222222"), QStringLiteral("")}};
    QTest::newRow("only blanks") << QStringLiteral("  \t \u00a0 ") << People{};
    // An ASCII digit after the space continues the number; the Persian and Arabic-Indic digits in
    // the two "starts the name" rows below open a name instead.
    QTest::newRow("digits after digits") << QStringLiteral("09121234567 12") << People{{QStringLiteral("09121234567 12"), QStringLiteral("")}};
    // A number may be in Persian digits, and they come back unconverted.
    QTest::newRow("persian digits") << QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷ سارا") << People{{QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷"), QStringLiteral("سارا")}};
    QTest::newRow("arabic-indic digits") << QStringLiteral("٠٩١٢١٢٣٤٥٦٧ مریم") << People{{QStringLiteral("٠٩١٢١٢٣٤٥٦٧"), QStringLiteral("مریم")}};
    QTest::newRow("persian digit starts the name") << QStringLiteral("09121234567 ۱۲") << People{{QStringLiteral("09121234567"), QStringLiteral("۱۲")}};
    QTest::newRow("arabic-indic digit starts the name") << QStringLiteral("0912123456 ٣ نفر") << People{{QStringLiteral("0912123456"), QStringLiteral("٣ نفر")}};
    // The carriage return left at the end of a line goes away with the trimming. In the middle of
    // a name, as in a later row, it stops the split and the whole line becomes the phone.
    QTest::newRow("crlf") << QStringLiteral("09121111111 علی\r\n09122222222 سارا\r\n") << People{{QStringLiteral("09121111111"), QStringLiteral("علی")}, {QStringLiteral("09122222222"), QStringLiteral("سارا")}};
    // An ASCII comma parts number from name, unlike the Arabic comma above, which parts people.
    QTest::newRow("tab and comma") << QStringLiteral("09121111111,\tعلی") << People{{QStringLiteral("09121111111"), QStringLiteral("علی")}};
    QTest::newRow("comma only") << QStringLiteral("09121111111,Ali") << People{{QStringLiteral("09121111111"), QStringLiteral("Ali")}};
    QTest::newRow("nbsp before name") << QStringLiteral("09121111111\u00a0Ali") << People{{QStringLiteral("09121111111"), QStringLiteral("Ali")}};
    QTest::newRow("nbsp inside number") << QStringLiteral("0912\u00a0123\u00a04567 Ali") << People{{QStringLiteral("0912\u00a0123\u00a04567"), QStringLiteral("Ali")}};
    QTest::newRow("plus and brackets") << QStringLiteral("+98 (912) 123-4567 Ali Reza") << People{{QStringLiteral("+98 (912) 123-4567"), QStringLiteral("Ali Reza")}};
    QTest::newRow("carriage return inside name") << QStringLiteral("09121111111 Ali\rReza") << People{{QStringLiteral("09121111111 Ali\rReza"), QStringLiteral("")}};
    QTest::newRow("line separator inside name") << QStringLiteral("09121111111 Ali\u2028Reza") << People{{QStringLiteral("09121111111 Ali\u2028Reza"), QStringLiteral("")}};
    // U+FEFF counts as white space and is trimmed at both ends. U+0085 in the next row does not,
    // so that line doesn't begin with a number and stays whole.
    QTest::newRow("bom around") << QStringLiteral("\ufeff09121111111 Ali\ufeff") << People{{QStringLiteral("09121111111"), QStringLiteral("Ali")}};
    QTest::newRow("next line char") << QStringLiteral("\u008509121111111 Ali") << People{{QStringLiteral("\u008509121111111 Ali"), QStringLiteral("")}};
    QTest::newRow("name with digits later") << QStringLiteral("09121111111 Ali 2") << People{{QStringLiteral("09121111111"), QStringLiteral("Ali 2")}};
    // The space is taken as the separator, which leaves the comma as the name.
    QTest::newRow("name of blanks only") << QStringLiteral("09121111111 ,") << People{{QStringLiteral("09121111111"), QStringLiteral(",")}};
    QTest::newRow("ten exactly") << QStringLiteral("0912123456") << People{{QStringLiteral("0912123456"), QStringLiteral("")}};
    // Nine digits are too few for a split, while the ten of 0912123456 in the Arabic-Indic name
    // row are enough.
    QTest::newRow("nine digits and a name") << QStringLiteral("091212345 Ali") << People{{QStringLiteral("091212345 Ali"), QStringLiteral("")}};
    QTest::newRow("name only") << QStringLiteral("Ali Reza") << People{{QStringLiteral("Ali Reza"), QStringLiteral("")}};
    QTest::newRow("letters between") << QStringLiteral("0912abc4567") << People{{QStringLiteral("0912abc4567"), QStringLiteral("")}};
    // U+3000 here and U+2003 in the next row separate a name; U+200B and U+180E after them don't
    // count as white space, so those lines stay whole.
    QTest::newRow("ideographic space") << QStringLiteral("09121111111\u3000Ali") << People{{QStringLiteral("09121111111"), QStringLiteral("Ali")}};
    QTest::newRow("em space") << QStringLiteral("09121111111\u2003Ali") << People{{QStringLiteral("09121111111"), QStringLiteral("Ali")}};
    QTest::newRow("zero width space") << QStringLiteral("09121111111\u200bAli") << People{{QStringLiteral("09121111111\u200bAli"), QStringLiteral("")}};
    QTest::newRow("mongolian vowel separator") << QStringLiteral("09121111111\u180eAli") << People{{QStringLiteral("09121111111\u180eAli"), QStringLiteral("")}};
}

void TestInviteText::parse()
{
    QFETCH(QString, text);
    QFETCH(People, expected);
    QCOMPARE(parseInviteText(text), expected);
}

// A pasted wall of digits must not backtrack for ever; it becomes one phone.
void TestInviteText::longLinesStayFast()
{
    // The digits alone could be split in 20000 places, so an expression that retries them all
    // would stall here. No time is measured: slowness shows in the run itself. The trailing
    // carriage return must be trimmed for the name to come out as Ali.
    const QString digits(20000, QLatin1Char('1'));
    const QList<InvitePerson> people = parseInviteText(digits + QStringLiteral(" Ali\r"));
    QCOMPARE(people.size(), 1);
    QCOMPARE(people.first().name, QStringLiteral("Ali"));
}

QTEST_GUILESS_MAIN(TestInviteText)
#include "tst_invite_text.moc"
