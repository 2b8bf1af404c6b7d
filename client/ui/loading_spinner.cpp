#include "loading_spinner.h"

#include "app_tokens.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tarovel {

namespace {
constexpr int kTurnMs = 1400;
}

LoadingSpinner::LoadingSpinner(QWidget *parent)
    : QWidget(parent)
    , m_diameter(tokens::loadingSpinner::diameter)
    , m_stroke(tokens::loadingSpinner::stroke)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setMinimumSize(m_diameter, m_diameter);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(1.0);
    m_turn.setDuration(kTurnMs);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void LoadingSpinner::setDiameter(int diameter)
{
    m_diameter = diameter;
    setMinimumSize(diameter, diameter);
    updateGeometry();
    update();
}

void LoadingSpinner::setStrokeWidth(qreal width)
{
    m_stroke = width;
    update();
}

void LoadingSpinner::setColor(PaletteColor colour)
{
    m_color = std::move(colour);
    update();
}

QColor LoadingSpinner::currentColor() const
{
    const AppPalette &p = AppPalette::current();
    return m_color ? m_color(p) : p.accent;
}

bool LoadingSpinner::isSpinning() const
{
    return m_turn.state() == QAbstractAnimation::Running;
}

QSize LoadingSpinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void LoadingSpinner::showEvent(QShowEvent *event)
{
    m_turn.start();
    QWidget::showEvent(event);
}

void LoadingSpinner::hideEvent(QHideEvent *event)
{
    m_turn.stop();
    QWidget::hideEvent(event);
}

void LoadingSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = m_stroke / 2;
    QRectF ring(0, 0, m_diameter, m_diameter);
    ring.moveCenter(QRectF(rect()).center());
    ring.adjust(inset, inset, -inset, -inset);
    QPen pen(currentColor(), m_stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const qreal t = m_turn.currentValue().toReal();
    // The arc breathes between a quarter and three quarters of the ring while it turns.
    const qreal span = 90 + 180 * (t < 0.5 ? t * 2 : (1 - t) * 2);
    const qreal start = -t * 720;
    p.drawArc(ring, int(start * 16), int(span * 16));
}

QWidget *makeLoadingLook()
{
    auto *look = new QWidget;
    look->setObjectName(QStringLiteral("loadingLook"));
    auto *centre = new QVBoxLayout(look);
    centre->addWidget(new LoadingSpinner, 0, Qt::AlignCenter);
    return look;
}

} // namespace tarovel
