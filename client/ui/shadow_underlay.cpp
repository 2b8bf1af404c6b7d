/*
 * Keeps a shadow widget placed, sized and stacked beneath its owner, as a sibling under the same
 * parent. The event filter on the owner leads to follow(), which asks the shape function for the
 * current shape and then hides or moves the widget; paintEvent() asks again and draws through
 * ShadowCache.
 */
#include "shadow_underlay.h"

#include "shadow_cache.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tarovel {

ShadowUnderlay::ShadowUnderlay(QWidget *owner, ShapeFn shape)
    : QWidget(owner->parentWidget())
    , m_owner(owner)
    , m_shape(std::move(shape))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    owner->installEventFilter(this);
    connect(owner, &QObject::destroyed, this, [this] {
        hide();
        deleteLater();
    });
    follow();
}

ShadowUnderlay::~ShadowUnderlay()
{
    if (m_owner)
        m_owner->removeEventFilter(this);
}

void ShadowUnderlay::refresh()
{
    follow();
    update();
}

bool ShadowUnderlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner) {
        switch (event->type()) {
        case QEvent::ParentChange:
            // setParent() hides the widget, and follow() shows it again if the owner still casts a
            // shadow.
            setParent(m_owner->parentWidget());
            follow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        // An owner hidden before it was ever on screen gets no Hide event,
        // only this one; without it the shadow would show on its own.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowUnderlay::follow()
{
    // Geometry and stacking are relative to a shared parent, so without one the shadow cannot be
    // placed.
    if (!m_owner || !m_owner->parentWidget() || parentWidget() != m_owner->parentWidget()) {
        hide();
        return;
    }
    m_current = m_shape ? m_shape() : std::nullopt;
    if (!m_current || m_owner->isHidden()) {
        hide();
        return;
    }
    const qreal ext = ShadowCache::extent(m_current->shadow);
    const QRectF box = m_current->box.translated(m_owner->pos());
    // Rounded outwards so that a fractional box loses no edge: a left side at -9.5 becomes -10.
    const QRect area = box.adjusted(-ext, -ext, ext, ext).toAlignedRect();
    if (geometry() != area)
        setGeometry(area);
    stackUnder(m_owner);
    if (isHidden())
        show();
}

void ShadowUnderlay::paintEvent(QPaintEvent *)
{
    if (!m_owner || !m_current)
        return;
    // Colours are read at paint time, so a theme switch needs no refresh().
    if (auto now = m_shape ? m_shape() : std::nullopt)
        m_current = now;
    QPainter p(this);
    // From the owner's coordinates to this widget's: an owner at x 50 over a shadow at x 30 shifts
    // the box by 20. The widget's own area is still the one follow() set, so a shape that reaches
    // further needs refresh().
    const QRectF box = m_current->box.translated(m_owner->pos() - pos());
    ShadowCache::paint(p, box, m_current->radius, m_current->shadow);
}

} // namespace tarovel
