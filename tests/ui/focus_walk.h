#pragma once

// Walks a window's Tab chain as a keyboard user does, and tells for every stop
// whether its focus can be seen. Shared by the tests of the screens.

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace focuswalk {

struct TabStop
{
    QPointer<QWidget> widget;
    QString name;
    // The focus changes the widget's pixels all around it: a ring, or a field's border.
    bool ringShown = false;
};

// The object name, else what assistive tools read, else the button's text,
// else the class (and, for a bare QWidget, the parent's name).
inline QString stopName(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        return button->text();
    const QString type = QString::fromLatin1(w->metaObject()->className());
    if (w->metaObject() == &QWidget::staticMetaObject && w->parentWidget())
        return type + QStringLiteral(" in ") + stopName(w->parentWidget());
    return type;
}

// What the focus changed encloses something, as a ring or a border does: the
// changed pixels run along all four sides of the box they take. A caret is one
// thin line, and a faint shade (a style's dotted focus frame) is no ring to the eye.
inline bool surroundsWidget(const QImage &focused, const QImage &unfocused)
{
    constexpr int kVisibleStep = 64;
    constexpr int kMinSide = 16;
    constexpr int kBand = 3;
    if (focused.isNull() || focused.size() != unfocused.size())
        return false;
    const QImage a = focused.convertToFormat(QImage::Format_ARGB32);
    const QImage b = unfocused.convertToFormat(QImage::Format_ARGB32);
    QImage changed(a.size(), QImage::Format_Mono);
    changed.fill(0);
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int step = std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                                       std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
            if (step >= kVisibleStep) {
                changed.setPixel(x, y, 1);
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    if (box.width() < kMinSide || box.height() < kMinSide)
        return false;
    const auto anyIn = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (changed.pixelIndex(x, y))
                    return true;
        return false;
    };
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int x = box.left(); x <= box.right(); ++x) {
        top += anyIn(x, x, box.top(), box.top() + kBand - 1);
        bottom += anyIn(x, x, box.bottom() - kBand + 1, box.bottom());
    }
    for (int y = box.top(); y <= box.bottom(); ++y) {
        left += anyIn(box.left(), box.left() + kBand - 1, y, y);
        right += anyIn(box.right() - kBand + 1, box.right(), y, y);
    }
    // Rounded corners leave the ends of each side open.
    const auto runsAlong = [](int covered, int length) { return covered * 3 >= length; };
    return runsAlong(top, box.width()) && runsAlong(bottom, box.width()) && runsAlong(left, box.height())
           && runsAlong(right, box.height());
}

// The widget as the window shows it, over whatever lies behind it: a widget
// grabbed alone has no background, and a faint shade over nothing looks strong.
inline QImage picture(QWidget *w)
{
    QWidget *window = w->window();
    return window->grab(QRect(w->mapTo(window, QPoint(0, 0)), w->size())).toImage();
}

// Presses Tab from the focus widget (or from the window when nothing has the
// focus) until the focus comes back to the first stop or leaves, at most limit
// times. Each stop is pictured with its focus and once more with none.
inline QList<TabStop> walkTabChain(QWidget *window, int limit = 60)
{
    QList<TabStop> stops;
    for (int i = 0; i < limit; ++i) {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from ? from : window, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        // A focus that stays put is a cycle of one stop.
        if (!now || (!stops.isEmpty() && (now == from || now == stops.first().widget)))
            break;
        TabStop stop{now, stopName(now)};
        const QImage focused = picture(now);
        now->clearFocus();
        stop.ringShown = surroundsWidget(focused, picture(now));
        now->setFocus(Qt::TabFocusReason);
        stops.append(stop);
    }
    return stops;
}

inline QStringList names(const QList<TabStop> &stops)
{
    QStringList out;
    for (const TabStop &stop : stops)
        out << stop.name;
    return out;
}

// The names of a cycle of stops read from its first stop named first on: where
// the walk starts depends on where the window put the focus as it opened.
inline QStringList startingAt(const QList<TabStop> &stops, const QString &first)
{
    QStringList cycle = names(stops);
    const qsizetype at = cycle.indexOf(first);
    if (at > 0)
        cycle = cycle.mid(at) + cycle.first(at);
    return cycle;
}

// The stops whose focus cannot be seen, by name.
inline QStringList withoutRing(const QList<TabStop> &stops)
{
    QStringList out;
    for (const TabStop &stop : stops) {
        if (!stop.ringShown)
            out << stop.name;
    }
    return out;
}

// The rows of a data table over the keys that press a control: a "key" column.
inline void addPressKeyRows()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// A stop that shows no ring for a fault outside the screen under test.
struct KnownFault
{
    QString stop;
    const char *why;
};

// Every stop shows its ring. A known fault is an expected failure, so that the
// check speaks up once it is mended; any other stop without a ring fails.
inline void verifyRings(const QList<TabStop> &stops, const QList<KnownFault> &known = {})
{
    const QStringList missing = withoutRing(stops);
    QStringList unexplained;
    for (const QString &name : missing) {
        if (std::none_of(known.cbegin(), known.cend(), [&name](const KnownFault &k) { return k.stop == name; }))
            unexplained << name;
    }
    QVERIFY2(unexplained.isEmpty(), qPrintable(QStringLiteral("no ring: ") + unexplained.join(QStringLiteral(", "))));
    for (const KnownFault &fault : known) {
        QEXPECT_FAIL("", fault.why, Continue);
        QVERIFY2(!missing.contains(fault.stop), qPrintable(fault.stop));
    }
}

} // namespace focuswalk
