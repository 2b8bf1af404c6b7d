/*
 * Paints a floating bar with a text and an optional action button, and queues new bars in the
 * page's window. The text is not a child widget: heightForWidth() measures it and paintEvent()
 * draws it, so font, paddings and wrapping must agree in both. The button is a real child that
 * resizeEvent() places by hand, as the bar has no layout. actionWidth() is the room it takes from
 * the text, in measuring and painting alike.
 */
#include "snackbar.h"

#include "app_palette.h"
#include "app_tokens.h"
#include "kit_label.h"
#include "shadow_underlay.h"
#include "window_layers.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

namespace tarovel {

namespace {

namespace st = tokens::snackbar;
// Elevation 4.
const BoxShadow kSnackShadow{QColor(0, 0, 0, 56), QPointF(0, st::shadowOffsetY), st::shadowBlur, 0};
// The dark palette's fills (danger) are light: white on them is hard to read,
// so they take the kit's dark label, as its danger button does.
constexpr QColor kLightFillText{0x17, 0x17, 0x1E};

// Read from the palette at each call and not stored, so a bar without its own colours takes on a
// new theme at its next paint.
QColor themeFill()
{
    return AppPalette::current().isDark ? QColor(Qt::white) : QColor(0x1C, 0x17, 0x26);
}

QColor themeText()
{
    return AppPalette::current().isDark ? QColor(0x1C, 0x17, 0x26) : QColor(Qt::white);
}

QColor themeActionText()
{
    return AppPalette::current().isDark ? QColor(0x6C, 0x35, 0xF2) : QColor(0xB4, 0x9B, 0xFF);
}

// Takes its colours from the theme at each paint, so setColours() on the bar does not reach it.
class SnackActionButton : public QAbstractButton
{
public:
    explicit SnackActionButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFont(KitLabel::kitFont(st::action));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return QSize(fm.horizontalAdvance(text()) + 2 * st::actionPadH,
                     std::max(st::actionMinHeight, fm.height() + 2 * st::actionPadV));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            QColor press = themeActionText();
            press.setAlphaF(st::actionPressAlpha);
            p.setPen(Qt::NoPen);
            p.setBrush(press);
            p.drawRoundedRect(QRectF(rect()), st::actionPressRadius, st::actionPressRadius);
        }
        p.setPen(themeActionText());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

Snackbar::Snackbar(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("snackbar"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_shadow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
        return ShadowUnderlay::Shape{QRectF(rect()), st::cornerRadius, kSnackShadow};
    });
}

Snackbar::~Snackbar() = default;

void Snackbar::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // A longer or shorter text changes the size hint, which a repaint alone would not pass on to a
    // parent layout.
    updateGeometry();
    update();
}

void Snackbar::setAction(const QString &label, std::function<void()> action)
{
    m_onAction = std::move(action);
    if (label.isEmpty()) {
        // This may run inside the action's own clicked().
        if (m_action) {
            // Hidden at once, because deleteLater() frees the button only when control is back in
            // the event loop.
            m_action->hide();
            m_action->deleteLater();
        }
        m_action = nullptr;
    } else {
        if (!m_action) {
            m_action = new SnackActionButton(this);
            m_action->setObjectName(QStringLiteral("snackAction"));
            // Connected once per button: the lambda reads m_onAction at the press, so a later
            // setAction() only has to swap the function and the label.
            connect(m_action, &QAbstractButton::clicked, this, [this] {
                // The action may replace or remove this bar.
                const std::function<void()> run = m_onAction;
                if (run)
                    run();
            });
            m_action->show();
        }
        m_action->setText(label);
    }
    updateGeometry();
    // Places the button even when the bar's size stays the same and no resize event would come.
    // The handler does not read its argument, so null will do.
    resizeEvent(nullptr);
    update();
}

QString Snackbar::actionLabel() const
{
    return m_action ? m_action->text() : QString();
}

void Snackbar::setColours(const QColor &fill, const QColor &text)
{
    m_fill = fill;
    m_textColour = text;
    update();
}

QColor Snackbar::fillColour() const
{
    return m_fill.value_or(themeFill());
}

QColor Snackbar::textColour() const
{
    return m_textColour.value_or(themeText());
}

QFont Snackbar::textFont() const
{
    return KitLabel::kitFont(st::text);
}

int Snackbar::actionWidth() const
{
    return m_action ? m_action->sizeHint().width() + st::actionGap : 0;
}

int Snackbar::heightForWidth(int width) const
{
    // A bar 300 wide with padH 16 and an action width of 80 would leave 300 - 32 - 80 = 188 for
    // the text. The lower bound of 1 keeps the measuring rectangle valid on very narrow bars.
    const int textWidth = std::max(1, width - 2 * st::padH - actionWidth());
    const QFontMetrics fm(textFont());
    // The rectangle is made very tall so that only its width shapes the wrapped text.
    const int textHeight = fm.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, m_text).height();
    const int actionHeight = m_action ? m_action->sizeHint().height() : 0;
    return std::max(textHeight + 2 * st::padV, actionHeight + 2 * st::actionInsetV);
}

QSize Snackbar::sizeHint() const
{
    const int width = preferredWidth(st::maxWidth);
    return QSize(width, heightForWidth(width));
}

int Snackbar::preferredWidth(int maxWidth) const
{
    const QFontMetrics fm(textFont());
    // Measures the text as one line. If that makes 500 and maxWidth is 400, the bar takes 400 and
    // heightForWidth() lets the text wrap; a negative maxWidth gives 0.
    const int natural = fm.horizontalAdvance(m_text) + 2 * st::padH + actionWidth() + st::widthSlack;
    return std::max(0, std::min(natural, maxWidth));
}

void Snackbar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

void Snackbar::resizeEvent(QResizeEvent *)
{
    if (!m_action)
        return;
    const QSize hint = m_action->sizeHint();
    // The button reaches actionOutset past the side padding towards the edge. With width 300, padH
    // 16, outset 8 and a button 60 wide, x would be 300 - 16 + 8 - 60 = 232, or 16 - 8 = 8 in
    // right-to-left.
    const int x = isRightToLeft() ? st::padH - st::actionOutset : width() - st::padH + st::actionOutset - hint.width();
    m_action->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
}

void Snackbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColour());
    p.drawRoundedRect(QRectF(rect()), st::cornerRadius, st::cornerRadius);

    QRectF textRect = QRectF(rect()).adjusted(st::padH, st::padV, -st::padH, -st::padV);
    // Takes off the same width as heightForWidth() did, on the button's side, so the text wraps as
    // it was measured.
    if (m_action) {
        if (isRightToLeft())
            textRect.setLeft(textRect.left() + actionWidth());
        else
            textRect.setRight(textRect.right() - actionWidth());
    }
    QTextOption option(Qt::AlignLeading | Qt::AlignVCenter);
    // AlignLeading follows this direction, so the text starts at the right in right-to-left.
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WordWrap);
    p.setFont(textFont());
    p.setPen(textColour());
    p.drawText(textRect, m_text, option);
}

void showSnack(QWidget *page, const QString &text, std::chrono::milliseconds duration, std::optional<QColor> fill)
{
    // A page that is gone (its QPointer is null) or not in a window shows nothing.
    if (!page)
        return;
    WindowLayers *layers = WindowLayers::of(page);
    if (!layers)
        return;
    // Created only after both checks, so an early return leaves no bar without an owner.
    auto *snack = new Snackbar(text);
    // The text colour is chosen once, from the palette in use now; a later theme switch leaves
    // both colours as they are.
    if (fill)
        snack->setColours(*fill, AppPalette::current().isDark ? kLightFillText : QColor(Qt::white));
    layers->enqueueSnack(snack, duration);
}

void showSnackText(QWidget *page, const QString &text)
{
    showSnack(page, text, Snackbar::kDefaultDuration);
}

} // namespace tarovel
