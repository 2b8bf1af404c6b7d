#pragma once

#include <QColor>
#include <QObject>

class QPainter;
class QRectF;
class QWidget;

namespace tarovel {

// Whether focus came by keyboard travel (Tab, Backtab). Only that shows the
// ring: not the focus a window or a sheet hands a control as it opens.
bool isKeyboardTravel(Qt::FocusReason reason);

// The ring itself: the stroke centred on the rounded rectangle line, in the
// accent colour unless the surface under it needs another (white on brand).
void paintFocusRing(QPainter &painter, const QRectF &line, qreal radius, const QColor &colour = {});

// The ring of a card or tile, inside its border with a gap: over the border
// itself it would vanish on a card whose border is already the accent (the
// selected route, the selected tile).
void paintFocusRingInside(QPainter &painter, const QRectF &box, qreal radius, qreal borderWidth,
                          const QColor &colour = {});

// Follows a widget's focus events and repaints it whenever the ring comes or
// goes, for widgets that paint the ring themselves.
class KeyboardFocusWatch : public QObject
{
public:
    explicit KeyboardFocusWatch(QWidget *widget);

    // The widget has the focus, and it came by keyboard travel.
    bool isOn() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    bool m_keyboard = false;
};

} // namespace tarovel
