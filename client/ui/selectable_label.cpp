/*
 * Shows selectable plain text whose ink and selection colours are copied from the app palette into
 * the label's QPalette, at construction and again at the start of each paint.
 */
#include "selectable_label.h"

namespace tarovel {

namespace {

// As much of the accent as the text fields' selection shows.
constexpr qreal kSelectionAlpha = 0.30;

} // namespace

SelectableLabel::SelectableLabel(const QString &text, QColor AppPalette::*colour, QWidget *parent)
    : QLabel(text, parent)
    , m_colour(colour)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    followPalette();
}

void SelectableLabel::paintEvent(QPaintEvent *event)
{
    followPalette();
    QLabel::paintEvent(event);
}

void SelectableLabel::followPalette()
{
    const AppPalette &colours = AppPalette::current();
    const QColor ink = colours.*m_colour;
    QColor selection = colours.accent;
    selection.setAlphaF(kSelectionAlpha);
    QPalette p = palette();
    // Setting a palette can schedule another repaint, so a paint that finds both colours already
    // in place leaves it alone.
    if (p.color(QPalette::WindowText) == ink && p.color(QPalette::Highlight) == selection)
        return;
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::Highlight, selection);
    p.setColor(QPalette::HighlightedText, colours.text);
    setPalette(p);
}

} // namespace tarovel
