#pragma once

#include "app_tokens.h"

#include <QPainterPath>
#include <QWidget>

class QScrollArea;

namespace tarovel {

// A bottom sheet's surface: the surface colour with only the top corners
// round, under one scrolling column that lets it show through. The sheet is
// as tall as the column needs at its width, so a short sheet hugs its content.
class SheetSurface : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kTopRadius = tokens::sheetSurface::topRadius;

    QScrollArea *scrollArea() const { return m_scroll; }
    // Holds the sheet's content; its layout decides the sheet's height.
    QWidget *column() const { return m_column; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The outline within r: the top corners round, the bottom edge a pixel
    // past r so it sits on the window's edge without a seam.
    static QPainterPath outline(const QRectF &r);

protected:
    // sizeHint() reports preferredWidth, and the height at it.
    explicit SheetSurface(int preferredWidth, QWidget *parent = nullptr);

    void paintEvent(QPaintEvent *event) override;

private:
    int m_preferredWidth;
    QWidget *m_column;
    QScrollArea *m_scroll;
};

} // namespace tarovel
