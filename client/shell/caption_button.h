#pragma once

#include "client/ui/icons.h"
#include "client/ui/tone.h"

#include <QAbstractButton>
#include <QPointer>

namespace tarovel {

// One button of the title bar: a box as high as the bar holding a centred
// glyph (or a small content widget), filled only while hovered. It never
// takes the keyboard focus, so a click on it leaves the field being typed in
// alone. Its label is its accessible name; it shows no tooltip.
class CaptionButton : public QAbstractButton
{
    Q_OBJECT

public:
    CaptionButton(Icon icon, qreal glyphSize, const QString &label, int width, QWidget *parent = nullptr);

    void setGlyph(Icon icon, qreal glyphSize);
    Icon glyph() const { return m_icon; }
    qreal glyphSize() const { return m_glyphSize; }
    void setLabel(const QString &label);
    QString label() const { return accessibleName(); }
    // The close button hovers red with a white glyph.
    void setClose(bool isClose);
    // Empty: the palette's text colour.
    void setGlyphColor(PaletteColor colour);
    QColor currentGlyphColor() const;
    // Shown centred instead of the glyph; it ignores the pointer so the
    // button takes the press.
    void setContent(QWidget *content);

    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeContent();
    void setHovered(bool hovered);

    Icon m_icon;
    qreal m_glyphSize;
    int m_width;
    bool m_isClose = false;
    bool m_hovered = false;
    PaletteColor m_glyphColor;
    QPointer<QWidget> m_content;
};

} // namespace tarovel
