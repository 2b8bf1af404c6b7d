/*
 * Paints a rounded track with a filled part showing how much validity is left. The setters store
 * the fraction and the warning state and ask for a repaint only on a real change; paintEvent works
 * everything else out from the current size, palette and layout direction.
 */
#include "validity_bar.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tarovel {

namespace st = tokens::subscriptions::card;

ValidityBar::ValidityBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(st::barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Mouse events pass through to the widget beneath, so the bar does not block clicks or hover
    // there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ValidityBar::setFraction(qreal fraction)
{
    // Clamped before the comparison, so 1.4 on a bar already at 1 counts as no change.
    fraction = std::clamp(fraction, st::barMinFill, qreal(1));
    if (qFuzzyCompare(fraction, m_fraction))
        return;
    m_fraction = fraction;
    update();
}

void ValidityBar::setWarning(bool warning)
{
    if (warning == m_warning)
        return;
    m_warning = warning;
    update();
}

QSize ValidityBar::sizeHint() const
{
    return QSize(st::barHeight * 10, st::barHeight);
}

void ValidityBar::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track = rect();
    const qreal r = track.height() / 2;
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, r, r);
    p.fillPath(trackShape, pal.track);

    // Filled from the reading side: the right edge in right to left.
    const qreal width = track.width() * m_fraction;
    // On a track 200 wide starting at 0, a fraction of 0.25 fills 0 to 50 in left to right and 150
    // to 200 in right to left.
    const QRectF fill = isRightToLeft() ? QRectF(track.right() - width, track.top(), width, track.height())
                                        : QRectF(track.left(), track.top(), width, track.height());
    QPainterPath fillShape;
    fillShape.addRoundedRect(fill, r, r);
    if (m_warning)
        p.fillPath(fillShape, pal.warning);
    else
        p.fillPath(fillShape, AppPalette::brandGradient().across(fill));
}

} // namespace tarovel
