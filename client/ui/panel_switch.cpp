#include "panel_switch.h"

#include "app_palette.h"
#include "app_tokens.h"
#include "focus_ring.h"
#include "tappable_widget.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tarovel {

namespace {
namespace st = tokens::panelSwitch;
constexpr int kAnimationMs = 160;
constexpr qreal kDisabledOpacity = 0.5;
// The ring lies around the track, in room of the switch's own: a widget's paint stops at its edges.
const int kRingRoom = int(std::ceil(st::focusRingOutset + tokens::focusRing::width / 2));
// The switch keeps the brand's own violet when on, also in the dark look.
const QColor kOnTrack(0x6C, 0x35, 0xF2);
const QColor kDarkOffThumb(0xA7, 0x9F, 0xB5);
} // namespace

PanelSwitch::PanelSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    // Keyboard focus only, so a click leaves no focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    // Nor does the focus a window hands its first stop as it opens.
    m_focusWatch = new KeyboardFocusWatch(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_position.setDuration(kAnimationMs);
    m_position.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_position, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] { emit switchRequested(!isChecked()); });
    clickOnReturn(this);
    updateCursor();
}

void PanelSwitch::setOn(bool on)
{
    if (on == isChecked())
        return;
    setChecked(on);
    m_position.stop();
    if (isVisible()) {
        m_position.setStartValue(on ? 0.0 : 1.0);
        m_position.setEndValue(on ? 1.0 : 0.0);
        m_position.start();
    }
    update();
}

QSize PanelSwitch::sizeHint() const
{
    return QSize(st::width + 2 * kRingRoom, st::height + 2 * kRingRoom);
}

void PanelSwitch::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        updateCursor();
    QAbstractButton::changeEvent(event);
}

void PanelSwitch::updateCursor()
{
    if (isEnabled())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void PanelSwitch::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(kDisabledOpacity);

    const bool on = isChecked();
    const qreal position =
        m_position.state() == QAbstractAnimation::Running ? m_position.currentValue().toReal() : (on ? 1.0 : 0.0);

    const QRectF track = QRectF(0, 0, st::width, st::height).translated((width() - st::width) / 2.0,
                                                                        (height() - st::height) / 2.0);
    QColor trackColour;
    if (!isEnabled())
        trackColour = pal.track;
    else if (on)
        trackColour = kOnTrack;
    else
        trackColour = pal.isDark ? pal.track : pal.outline;
    p.setPen(Qt::NoPen);
    p.setBrush(trackColour);
    p.drawRoundedRect(track, st::height / 2.0, st::height / 2.0);

    // The "on" end is the trailing one: the right in left-to-right, the left here.
    const qreal diameter = st::thumbOffSide + (st::thumbOnSide - st::thumbOffSide) * position;
    const qreal inset = (st::height - st::thumbOnSide) / 2.0 + st::thumbOnSide / 2.0;
    const qreal travel = track.width() - 2 * inset;
    const qreal fromLeading = inset + travel * position;
    const qreal centreX = isRightToLeft() ? track.right() - fromLeading : track.left() + fromLeading;
    const QColor thumb = on || !pal.isDark ? QColor(Qt::white) : kDarkOffThumb;
    p.setBrush(thumb);
    p.drawEllipse(QPointF(centreX, track.center().y()), diameter / 2.0, diameter / 2.0);

    if (m_focusWatch->isOn()) {
        constexpr qreal out = st::focusRingOutset;
        // Around the track, not over it: on the violet of "on" the accent would not show.
        paintFocusRing(p, track.adjusted(-out, -out, out, out), st::height / 2.0 + out);
    }
}

} // namespace tarovel
