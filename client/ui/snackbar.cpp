#include "snackbar.h"

#include "app_fonts.h"
#include "app_palette.h"
#include "shadow_underlay.h"
#include "window_layers.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextOption>

#include <cmath>

namespace tarovel {

namespace {

constexpr int kRadius = 16;
constexpr int kPadX = 16;
constexpr int kPadY = 14;
constexpr int kActionGap = 8;
constexpr qreal kTextPx = 13.5;
constexpr int kTextWeight = 500;
constexpr qreal kActionPx = 13;
constexpr int kActionWeight = 800;
constexpr int kMinActionHeight = 36;
// Elevation 4.
const BoxShadow kSnackShadow{QColor(0, 0, 0, 56), QPointF(0, 3), 10, 0};
// The dark palette's fills (danger) are light: white on them is hard to read,
// so they take the kit's dark label, as its danger button does.
constexpr QColor kLightFillText{0x17, 0x17, 0x1E};

QFont pixelFont(qreal px, int weight)
{
    QFont font(QString::fromLatin1(kAppFontFamily));
    if (px == std::floor(px)) {
        font.setPixelSize(int(px));
    } else {
        // setPixelSize takes whole pixels only.
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        font.setPointSizeF(px * 72.0 / dpi);
    }
    font.setWeight(QFont::Weight(weight));
    return font;
}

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

class SnackActionButton : public QAbstractButton
{
public:
    explicit SnackActionButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFont(pixelFont(kActionPx, kActionWeight));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return QSize(fm.horizontalAdvance(text()) + 2 * 12, std::max(kMinActionHeight, fm.height() + 12));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            QColor press = themeActionText();
            press.setAlphaF(0.15);
            p.setPen(Qt::NoPen);
            p.setBrush(press);
            p.drawRoundedRect(QRectF(rect()), 12, 12);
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
        return ShadowUnderlay::Shape{QRectF(rect()), kRadius, kSnackShadow};
    });
}

Snackbar::~Snackbar() = default;

void Snackbar::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void Snackbar::setAction(const QString &label, std::function<void()> action)
{
    m_onAction = std::move(action);
    if (label.isEmpty()) {
        // This may run inside the action's own clicked().
        if (m_action) {
            m_action->hide();
            m_action->deleteLater();
        }
        m_action = nullptr;
    } else {
        if (!m_action) {
            m_action = new SnackActionButton(this);
            m_action->setObjectName(QStringLiteral("snackAction"));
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
    return pixelFont(kTextPx, kTextWeight);
}

int Snackbar::actionWidth() const
{
    return m_action ? m_action->sizeHint().width() + kActionGap : 0;
}

int Snackbar::heightForWidth(int width) const
{
    const int textWidth = std::max(1, width - 2 * kPadX - actionWidth());
    const QFontMetrics fm(textFont());
    const int textHeight = fm.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, m_text).height();
    const int actionHeight = m_action ? m_action->sizeHint().height() : 0;
    return std::max(textHeight + 2 * kPadY, actionHeight + 2 * 6);
}

QSize Snackbar::sizeHint() const
{
    const int width = preferredWidth(560);
    return QSize(width, heightForWidth(width));
}

int Snackbar::preferredWidth(int maxWidth) const
{
    const QFontMetrics fm(textFont());
    const int natural = fm.horizontalAdvance(m_text) + 2 * kPadX + actionWidth() + 2;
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
    const int x = isRightToLeft() ? kPadX - 8 : width() - kPadX + 8 - hint.width();
    m_action->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
}

void Snackbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColour());
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);

    QRectF textRect = QRectF(rect()).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    if (m_action) {
        if (isRightToLeft())
            textRect.setLeft(textRect.left() + actionWidth());
        else
            textRect.setRight(textRect.right() - actionWidth());
    }
    QTextOption option(Qt::AlignLeading | Qt::AlignVCenter);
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
    auto *snack = new Snackbar(text);
    if (fill)
        snack->setColours(*fill, AppPalette::current().isDark ? kLightFillText : QColor(Qt::white));
    layers->enqueueSnack(snack, duration);
}

void showSnackText(QWidget *page, const QString &text)
{
    showSnack(page, text, Snackbar::kDefaultDuration);
}

} // namespace tarovel
