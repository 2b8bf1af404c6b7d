/*
 * Lays child labels over a background that the card paints itself: the surface, the brand gradient
 * behind the header, the step bars and the border. m_bars is an empty widget whose geometry only
 * reserves the place where the bars are drawn. setStep() starts an animation for each bar whose
 * level has to change; the animation writes m_level, and paintEvent() uses that as the bar's
 * alpha. The constructor sets the levels directly, so the first step shows without animation.
 */
#include "sign_in_step_card.h"

#include "app_palette.h"
#include "kit_label.h"
#include "panel_card.h"
#include "shadow_underlay.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::signInStepCard;
constexpr int kBarMs = 200;
const QColor kWhite80(255, 255, 255, 204);
} // namespace

SignInStepCard::SignInStepCard(const QString &eyebrow, const QString &title, const QString &stepText, int step,
                               QWidget *parent)
    : QWidget(parent)
    , m_header(new QWidget(this))
    , m_bars(new QWidget(m_header))
    , m_eyebrow(new KitLabel(eyebrow, m_header))
    , m_title(new KitLabel(title, m_header))
    , m_stepText(new KitLabel(stepText, m_header))
    , m_body(new QVBoxLayout)
{
    m_eyebrow->setTextStyle(st::eyebrow);
    m_eyebrow->setColor(fixedColor(kWhite80));
    m_eyebrow->setContentsMargins(0, 0, 0, st::eyebrowGap);
    m_title->setTextStyle(st::title);
    m_title->setColor(fixedColor(Qt::white));
    m_title->setContentsMargins(0, 0, 0, st::titleGap);
    m_stepText->setTextStyle(st::stepText);
    m_stepText->setLineHeight(st::stepLineHeight);
    m_stepText->setColor(fixedColor(kWhite80));
    m_bars->setFixedHeight(st::barHeight);
    m_bars->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *head = new QVBoxLayout(m_header);
    head->setContentsMargins(st::headerPadH, st::headerPadTop, st::headerPadH, st::headerPadBottom);
    head->setSpacing(0);
    head->addWidget(m_eyebrow);
    head->addWidget(m_title);
    head->addWidget(m_stepText);
    head->addSpacing(st::barsGap);
    head->addWidget(m_bars);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    m_body->setContentsMargins(st::bodyPadH, st::bodyPadTop, st::bodyPadH, st::bodyPadBottom);
    m_body->setSpacing(0);
    // The stretch gives spare height to the body, so a tall card does not pull the header apart.
    column->addLayout(m_body, 1);

    for (int i = 0; i < kSteps; ++i) {
        auto *a = new QVariantAnimation(this);
        a->setDuration(kBarMs);
        connect(a, &QVariantAnimation::valueChanged, this, [this, i](const QVariant &v) {
            m_level[i] = v.toReal();
            update();
        });
        m_anim[i] = a;
    }
    // With three steps, 7 becomes 2 and -1 becomes 0, so at least one bar is lit.
    m_step = qBound(0, step, kSteps - 1);
    for (int i = 0; i < kSteps; ++i)
        m_level[i] = isBarLit(i) ? 1.0 : st::barDimAlpha;

    m_shadow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
        return ShadowUnderlay::Shape{QRectF(rect()), st::cornerRadius, AppPalette::current().shadowLarge};
    });
}

SignInStepCard::SignInStepCard(const QString &eyebrow, const QString &title, const QString &stepText, int step,
                               QWidget *child, QWidget *parent)
    : SignInStepCard(eyebrow, title, stepText, step, parent)
{
    setChild(child);
}

void SignInStepCard::setEyebrow(const QString &text)
{
    m_eyebrow->setText(text);
}

void SignInStepCard::setTitle(const QString &text)
{
    m_title->setText(text);
}

void SignInStepCard::setStepText(const QString &text)
{
    m_stepText->setText(text);
}

void SignInStepCard::setStep(int step)
{
    step = qBound(0, step, kSteps - 1);
    if (step == m_step)
        return;
    m_step = step;
    for (int i = 0; i < kSteps; ++i) {
        const qreal target = isBarLit(i) ? 1.0 : st::barDimAlpha;
        // From a settled step 0 to step 2, bars 1 and 2 brighten from barDimAlpha to 1, while bar
        // 0 is already at 1 and is skipped.
        if (qFuzzyCompare(m_level[i], target))
            continue;
        // A bar caught in mid-animation starts again from the level it shows now, so it does not
        // jump.
        m_anim[i]->stop();
        m_anim[i]->setStartValue(m_level[i]);
        m_anim[i]->setEndValue(target);
        m_anim[i]->start();
    }
}

void SignInStepCard::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    // Deleting the old child also takes it out of m_body; null then leaves the body empty.
    delete m_child;
    m_child = child;
    if (m_child)
        m_body->addWidget(m_child);
}

bool SignInStepCard::isBarLit(int index) const
{
    return index >= 0 && index < kSteps && index <= m_step;
}

// Counts by m_step, not by m_level: at step 1 the answer is 2 even while the bars are still
// fading.
int SignInStepCard::litBarCount() const
{
    int n = 0;
    for (int i = 0; i < kSteps; ++i)
        n += isBarLit(i) ? 1 : 0;
    return n;
}

void SignInStepCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The shadow's shape is built from rect(), so a new size needs a new shape.
    m_shadow->refresh();
}

void SignInStepCard::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    constexpr qreal r = st::cornerRadius;
    shape.addRoundedRect(box, r, r);
    p.fillPath(shape, pal.surface);

    p.save();
    // The rounded clip keeps the gradient inside the card's top corners, and the second clip keeps
    // the circle off the body. restore() drops both before the bars and the border are drawn.
    p.setClipPath(shape);
    const QRectF head = QRectF(m_header->geometry());
    p.fillRect(head, AppPalette::brandGradient().across(head));
    p.setClipRect(head, Qt::IntersectClip);
    paintBrandCircle(p, head);
    p.restore();

    // Bars run from the start side: bar 0 is on the right in right-to-left.
    const QRectF bars = QRectF(m_bars->geometry()).translated(m_header->pos());
    // The gaps lie only between bars: a row 300 wide with gaps of 6 would give (300 - 12) / 3 = 96
    // for each bar.
    const qreal barWidth = (bars.width() - st::barGap * (kSteps - 1)) / kSteps;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kSteps; ++i) {
        const qreal offset = i * (barWidth + st::barGap);
        const qreal x = isRightToLeft() ? bars.right() - offset - barWidth : bars.left() + offset;
        p.setBrush(withAlpha(Qt::white, m_level[i]));
        p.drawRoundedRect(QRectF(x, bars.top(), barWidth, bars.height()), st::barHeight / 2.0, st::barHeight / 2.0);
    }

    constexpr qreal border = tokens::hairline::width;
    constexpr qreal half = border / 2;
    p.setPen(QPen(pal.divider, border));
    p.setBrush(Qt::NoBrush);
    // Inset by half the line width so that the whole stroke falls inside the widget; the radius
    // shrinks by the same half to keep the curve parallel to the card's edge.
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), r - half, r - half);
}

} // namespace tarovel
