/*
 * Draws a flat title bar button whose look depends on three things: the hover flag, the close flag
 * and whether a content widget replaces the glyph. Enter, leave, move and hide events all feed
 * setHovered(), which repaints only on a real change. Content is centred by placeContent(), both
 * when it is set and when the button is resized.
 */
#include "client/shell/caption_button.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>

namespace tarovel {

namespace {
// Holds no alpha byte; QColor::fromRgb() ignores alpha, so the fill comes out opaque.
constexpr QRgb kCloseHoverFill = 0xC42B1C;
}

CaptionButton::CaptionButton(Icon icon, qreal glyphSize, const QString &label, int width, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_glyphSize(glyphSize), m_width(width)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(m_width, tokens::titleBar::height);
    setAccessibleName(label);
}

void CaptionButton::setGlyph(Icon icon, qreal glyphSize)
{
    if (icon == m_icon && glyphSize == m_glyphSize)
        return;
    m_icon = icon;
    m_glyphSize = glyphSize;
    update();
}

void CaptionButton::setLabel(const QString &label)
{
    setAccessibleName(label);
}

void CaptionButton::setClose(bool isClose)
{
    m_isClose = isClose;
    update();
}

void CaptionButton::setGlyphColor(PaletteColor colour)
{
    m_glyphColor = std::move(colour);
    update();
}

QColor CaptionButton::currentGlyphColor() const
{
    // Tested before the custom colour, so a hovered close button turns white even when
    // setGlyphColor() has set another one.
    if (m_isClose && m_hovered)
        return Qt::white;
    const AppPalette &p = AppPalette::current();
    return m_glyphColor ? m_glyphColor(p) : p.text;
}

void CaptionButton::setContent(QWidget *content)
{
    // The button disposes of the content it replaces. Setting the same widget again keeps it, and
    // null brings the glyph back.
    if (m_content && m_content != content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        // setParent() hides a widget, so it has to be shown again explicitly.
        content->show();
        placeContent();
    }
    update();
}

QSize CaptionButton::sizeHint() const
{
    return {m_width, tokens::titleBar::height};
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered)
        painter.fillRect(rect(), m_isClose ? QColor::fromRgb(kCloseHoverFill) : AppPalette::current().outline);
    if (!m_content)
        Icons::paint(painter, m_icon, rect(), m_glyphSize, currentGlyphColor());
}

void CaptionButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

void CaptionButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void CaptionButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void CaptionButton::moveEvent(QMoveEvent *event)
{
    QAbstractButton::moveEvent(event);
    // No Leave comes when the button moves away from under a still pointer.
    if (m_hovered) {
        const QWidget *under = QApplication::widgetAt(QCursor::pos());
        // The content is a child widget, so finding a descendant under the pointer also counts as
        // hovering the button.
        setHovered(under == this || isAncestorOf(under));
    }
}

void CaptionButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    // Clears the hover so the button does not come back filled when it is shown again with the
    // pointer elsewhere.
    setHovered(false);
}

void CaptionButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeContent();
}

void CaptionButton::placeContent()
{
    if (!m_content)
        return;
    const QSize size = m_content->size();
    // Only the position is set. Content larger than the button gets a negative offset and is cut
    // equally on both sides.
    m_content->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

} // namespace tarovel
