#include "client/ui/icon_box.h"
#include "client/ui/icon_title_body.h"
#include "client/ui/kit_label.h"
#include "tests/support/ui_test_setup.h"

#include <QAccessible>
#include <QTest>

#include <cmath>
#include <memory>

using namespace tarovel;

Q_DECLARE_METATYPE(Qt::LayoutDirection)
Q_DECLARE_METATYPE(LineDirection)

namespace {

constexpr int kWidth = 360;
// Whole pixels of slack for the glyphs' side bearings.
constexpr int kSlack = 3;

const QString kLatin = QStringLiteral("Helsinki");
const QString kLongLatin =
    QStringLiteral("Finland Helsinki premium route with a very long name that cannot stay on one line of the row");
const QString kPersian = QStringLiteral("هلند");

std::unique_ptr<IconTitleBody> makeBody(const IconTitleBodyStyle &style, const QString &title,
                                         Qt::LayoutDirection direction)
{
    auto body = std::make_unique<IconTitleBody>(style, Icon::vpnKey, title);
    body->setLayoutDirection(direction);
    return body;
}

// Shown at the width, so every nested layout has placed its widgets.
bool show(QWidget *body)
{
    body->resize(kWidth, body->heightForWidth(kWidth));
    body->show();
    return QTest::qWaitForWindowExposed(body);
}

// Where a part of the body painted anything, in the part's own coordinates.
QRect inkOf(QWidget *body, QWidget *part)
{
    // Without the window's background: only what the body itself paints.
    QImage image(body->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    body->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect area(part->mapTo(body, QPoint(0, 0)), part->size());
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink.translated(-area.topLeft());
}

// The column the texts share: from the end of the icon's gap to the body's far edge.
QRect textColumn(const IconTitleBody &body)
{
    return body.titleLabel()->parentWidget()->geometry();
}

int lineHeight(TextStyle style, int lines = 1)
{
    return int(std::ceil(lines * style.px * tokens::iconTitleBody::lineHeight));
}

} // namespace

class TestIconTitleBody : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }

    // The icon opens the row in reading order, a trailing widget closes it.
    void iconAndTrailingTakeTheReadingEnds_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("right to left") << Qt::RightToLeft;
        QTest::newRow("left to right") << Qt::LeftToRight;
    }

    void iconAndTrailingTakeTheReadingEnds()
    {
        QFETCH(Qt::LayoutDirection, direction);
        auto body = makeBody({}, kPersian, direction);
        auto *trailing = new QWidget;
        trailing->setFixedSize(24, 24);
        body->addTrailing(trailing, tokens::space::s10);
        QVERIFY(show(body.get()));

        const QRect icon = body->iconBox()->geometry();
        const QRect texts = textColumn(*body);
        const QRect end = trailing->geometry();
        if (direction == Qt::RightToLeft) {
            QCOMPARE(icon.right(), body->width() - 1);
            QCOMPARE(icon.left() - texts.right() - 1, tokens::iconTitleBody::iconGap);
            QCOMPARE(texts.left() - end.right() - 1, tokens::space::s10);
        } else {
            QCOMPARE(icon.left(), 0);
            QCOMPARE(texts.left() - icon.right() - 1, tokens::iconTitleBody::iconGap);
            QCOMPARE(end.left() - texts.right() - 1, tokens::space::s10);
        }
        // Both centred on the row.
        QCOMPARE(icon.center().y(), body->rect().center().y());
        QCOMPARE(end.center().y(), body->rect().center().y());
    }

    // A line that reads left to right still starts where the body's reading
    // starts, so it lines up with the Persian lines around it.
    void lineSitsAtTheBodysStart_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<LineDirection>("lineDirection");
        QTest::addColumn<QString>("text");
        QTest::newRow("latin name by its text, right to left")
            << Qt::RightToLeft << LineDirection::byText << kLatin;
        QTest::newRow("persian name by its text, right to left")
            << Qt::RightToLeft << LineDirection::byText << kPersian;
        QTest::newRow("latin name by its text, left to right")
            << Qt::LeftToRight << LineDirection::byText << kLatin;
        QTest::newRow("handle left to right, right to left")
            << Qt::RightToLeft << LineDirection::leftToRight << QStringLiteral("@tarovel_support");
        QTest::newRow("handle left to right, left to right")
            << Qt::LeftToRight << LineDirection::leftToRight << QStringLiteral("@tarovel_support");
    }

    void lineSitsAtTheBodysStart()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(LineDirection, lineDirection);
        QFETCH(QString, text);
        auto body = makeBody({.subtitleDirection = lineDirection}, kPersian, direction);
        body->setSubtitle(text);
        QVERIFY(show(body.get()));

        KitLabel *line = body->subtitleLabel();
        const QRect column = textColumn(*body);
        const QRect ink = inkOf(body.get(), line).translated(line->mapTo(body->titleLabel()->parentWidget(), QPoint()));
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.width() < column.width() / 2, "a short line, far from filling the column");
        if (direction == Qt::RightToLeft)
            QVERIFY2(column.width() - 1 - ink.right() <= kSlack, qPrintable(QString::number(ink.right())));
        else
            QVERIFY2(ink.left() <= kSlack, qPrintable(QString::number(ink.left())));
    }

    // The body turned around after it was built: its Latin line moves with it.
    void latinLineFollowsADirectionChange()
    {
        auto body = makeBody({.titleDirection = LineDirection::byText}, kLatin, Qt::RightToLeft);
        QVERIFY(show(body.get()));
        body->setLayoutDirection(Qt::LeftToRight);
        QCoreApplication::processEvents();

        const QRect ink = inkOf(body.get(), body->titleLabel());
        QVERIFY2(ink.left() <= kSlack, qPrintable(QString::number(ink.left())));
    }

    // A value too long for one line takes the column and wraps with its lines
    // flush left, as left-to-right text reads, and no further than its limit.
    void longLeftToRightLineWrapsFlushLeft()
    {
        auto body = makeBody({.subtitleLines = 2, .subtitleDirection = LineDirection::leftToRight}, kPersian,
                              Qt::RightToLeft);
        body->setSubtitle(kLongLatin + QLatin1Char(' ') + kLongLatin);
        QVERIFY(show(body.get()));

        KitLabel *line = body->subtitleLabel();
        QCOMPARE(line->width(), textColumn(*body).width());
        QCOMPARE(line->height(), lineHeight(tokens::iconTitleBody::subtitle, 2));
        const QRect ink = inkOf(body.get(), line);
        QVERIFY2(ink.left() <= kSlack, qPrintable(QString::number(ink.left())));
    }

    // A limit of lines keeps the body's height whatever the text's length.
    void lineLimitsHoldTheHeight_data()
    {
        QTest::addColumn<int>("titleLines");
        QTest::addColumn<int>("subtitleLines");
        QTest::addColumn<int>("titleHeight");
        QTest::addColumn<int>("subtitleHeight");
        const TextStyle title = tokens::iconTitleBody::title;
        const TextStyle subtitle = tokens::iconTitleBody::subtitle;
        QTest::newRow("one line each") << 1 << 1 << lineHeight(title) << lineHeight(subtitle);
        QTest::newRow("title free, two subtitle lines") << 0 << 2 << -1 << lineHeight(subtitle, 2);
    }

    void lineLimitsHoldTheHeight()
    {
        QFETCH(int, titleLines);
        QFETCH(int, subtitleLines);
        QFETCH(int, titleHeight);
        QFETCH(int, subtitleHeight);
        auto body = makeBody({.titleLines = titleLines, .subtitleLines = subtitleLines}, kLongLatin,
                              Qt::RightToLeft);
        body->setSubtitle(kLongLatin + QLatin1Char(' ') + kLongLatin);
        QVERIFY(show(body.get()));

        if (titleHeight < 0)
            QVERIFY(body->titleLabel()->height() > lineHeight(tokens::iconTitleBody::title));
        else
            QCOMPARE(body->titleLabel()->height(), titleHeight);
        QCOMPARE(body->subtitleLabel()->height(), subtitleHeight);
    }

    // No subtitle set, no line and no gap for one; an empty one set keeps both.
    void subtitleLineComesOnlyWhenSet()
    {
        const IconTitleBodyStyle style{.iconSide = 8, .subtitleGap = tokens::space::s8};
        const int title = lineHeight(tokens::iconTitleBody::title);
        IconTitleBody body(style, Icon::info, kPersian);
        QVERIFY(!body.subtitleLabel());
        QCOMPARE(body.heightForWidth(kWidth), title);

        // At once, though the body is not shown: a card sizes itself before it is.
        body.setSubtitle(QString());
        QVERIFY(body.subtitleLabel());
        QCOMPARE(body.heightForWidth(kWidth), title + tokens::space::s8);

        body.setSubtitle(kPersian);
        QCOMPARE(body.heightForWidth(kWidth), title + tokens::space::s8 + lineHeight(tokens::iconTitleBody::subtitle));
    }

    // The texts are painted, so assistive tools read them from the body, as
    // they are now, even when a card set a label's text itself.
    void readsOutItsTexts()
    {
        IconTitleBody body({}, Icon::info, QStringLiteral("اتصال با پروکسی"));
        body.setSubtitle(QStringLiteral("خاموش"));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&body);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("اتصال با پروکسی"));
        QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("خاموش"));

        body.subtitleLabel()->setText(QStringLiteral("وصل"));
        QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("وصل"));
        body.setTitle(QStringLiteral("پروکسی"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("پروکسی"));

        body.setAccessibleName(QStringLiteral("نام دیگر"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("نام دیگر"));
    }
};

QTEST_MAIN(TestIconTitleBody)
#include "tst_icon_title_body.moc"
