/*
 * Lays a few options side by side in one rounded box and draws the selected one with a gradient
 * and a glow. A tap changes nothing here: it runs the owner's callback with the option's value,
 * and the look changes when the owner calls setSelected(). That call rechecks the buttons,
 * refreshes the glow and repaints the box. Options and buttons share their indexes, and
 * optionRect() gives the geometry for the buttons, the glow painted on the box and the underlay,
 * so the three stay aligned.
 */
#include "messenger_chooser.h"

#include "client/ui/kit_label.h"
#include "client/ui/selectable_button_accessible.h"
#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/shadow_cache.h"
#include "client/ui/shadow_underlay.h"
#include "client/ui/tappable_widget.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

namespace tarovel {

namespace {

namespace st = tokens::messengerChooser;

QFont labelFont()
{
    return KitLabel::kitFont(tokens::rowLabel);
}

// One option. Its checked state mirrors the chooser's selection and is never
// flipped by a click: the owner decides what a tap selects.
class OptionButton : public QAbstractButton
{
public:
    OptionButton(const QString &label, QWidget *parent) : QAbstractButton(parent)
    {
        announceAsSelectableButton(this);
        setText(label);
        setAccessibleName(label);
        // setChecked() does nothing on a button that is not checkable, so the chooser could not
        // show its selection without this.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(labelFont());
        clickOnReturn(this);
    }

protected:
    // QAbstractButton calls this during a click, before clicked() goes out. The default would
    // toggle the state and show a choice the owner has not made yet.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        // Checked comes first, so the selected option looks the same whether hovered, pressed or
        // idle.
        if (isChecked()) {
            QPainterPath path;
            path.addRoundedRect(box, st::optionRadius, st::optionRadius);
            p.fillPath(path, AppPalette::brandGradient().across(box));
        } else if (underMouse() || isDown()) {
            QPainterPath path;
            path.addRoundedRect(box, st::optionRadius, st::optionRadius);
            QColor hover = palette.text;
            hover.setAlphaF(isDown() ? 0.08 : 0.04);
            p.fillPath(path, hover);
        }
        if (hasFocus()) {
            // The corner radius shrinks by the same inset as the box, which keeps the ring
            // parallel to the option's edge.
            constexpr qreal inset = st::focusRingInset;
            QPen pen(isChecked() ? QColor(Qt::white) : palette.accent, st::focusRingWidth);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), st::optionRadius - inset,
                              st::optionRadius - inset);
        }
        p.setFont(font());
        p.setPen(isChecked() ? QColor(Qt::white) : palette.textMuted);
        p.drawText(box, Qt::AlignCenter, text());
    }

    // paintEvent() reads underMouse(), so entering and leaving must each ask for a repaint, or the
    // hover tint would lag behind the pointer.
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }

    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

} // namespace

QList<MessengerOption> MessengerChooser::messengerOptions()
{
    // The value is what the callback receives and selectedIndex() compares; the label is only for
    // display and accessibility.
    return {{QStringLiteral("telegram"), QStringLiteral("تلگرام")}, {QStringLiteral("bale"), QStringLiteral("بله")}};
}

MessengerChooser::MessengerChooser(QList<MessengerOption> options, QString selected, Callback onChosen,
                                   QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_selected(std::move(selected))
    , m_onChosen(std::move(onChosen))
{
    // The width may grow or shrink with the layout, while the height stays at sizeHint().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (const MessengerOption &option : std::as_const(m_options)) {
        auto *button = new OptionButton(option.label, this);
        button->setObjectName(QStringLiteral("option-") + option.value);
        button->setChecked(option.value == m_selected);
        // clicked, not toggled: a tap on the selected option must reach the owner too.
        const QString value = option.value;
        // The lambda keeps its own copy of the value because it outlives the loop. An empty
        // callback is allowed, and taps then do nothing.
        connect(button, &QAbstractButton::clicked, this, [this, value] {
            if (m_onChosen)
                m_onChosen(value);
        });
        m_buttons.append(button);
    }
    placeOptions();
    // Created last, yet setSelected() and resizeEvent() use m_glow without a null check, so
    // neither may run before this point. The function works out the shape from the selection and
    // width at the time it is called, and gives none when nothing is selected.
    m_glow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
        const int i = selectedIndex();
        if (i < 0)
            return std::nullopt;
        return ShadowUnderlay::Shape{QRectF(optionRect(i)), st::optionRadius, AppPalette::brandGlow()};
    });
}

// Returns -1 when the selection matches no option, which callers treat as "no glow"; with
// duplicate values the first one wins.
int MessengerChooser::selectedIndex() const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options[i].value == m_selected)
            return i;
    }
    return -1;
}

// Does not run the callback, so the owner can call it from inside that callback without a loop. A
// value that matches no option unchecks every button.
void MessengerChooser::setSelected(const QString &value)
{
    if (value == m_selected)
        return;
    m_selected = value;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(m_options[i].value == m_selected);
    m_glow->refresh();
    update();
}

QAbstractButton *MessengerChooser::optionButton(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

QSize MessengerChooser::sizeHint() const
{
    const int count = int(m_options.size());
    // Asks for twice the minimum width per option. max() keeps an empty chooser from subtracting a
    // gap.
    const int width = 2 * st::padding + count * st::minOptionWidth * 2 + std::max(0, count - 1) * st::gap;
    return {width, st::optionHeight + 2 * st::padding};
}

QSize MessengerChooser::minimumSizeHint() const
{
    const int count = int(m_options.size());
    return {2 * st::padding + count * st::minOptionWidth + std::max(0, count - 1) * st::gap,
            st::optionHeight + 2 * st::padding};
}

QRect MessengerChooser::optionRect(int index) const
{
    const int count = int(m_options.size());
    // Without options the division below would be by zero.
    if (count == 0)
        return {};
    const int inner = width() - 2 * st::padding - (count - 1) * st::gap;
    // Spread the rounding over the first options so the widths differ by at most a pixel.
    const int base = inner / count;
    // For example, an inner width of 200 with three options gives base 66 and extra 2, so the
    // widths are 67, 67 and 66.
    const int extra = inner % count;
    int start = st::padding;
    for (int i = 0; i < index; ++i)
        start += base + (i < extra ? 1 : 0) + st::gap;
    const int w = base + (index < extra ? 1 : 0);
    // Logical order: the first option sits at the reading start.
    const int x = isRightToLeft() ? width() - start - w : start;
    // Right to left, the start is measured from the right edge: in a width of 300, start 4 and w
    // 100 give x = 196.
    return {x, st::padding, w, st::optionHeight};
}

void MessengerChooser::placeOptions()
{
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(optionRect(i));
}

// The buttons are in no layout, so each resize has to place them by hand before the glow follows.
void MessengerChooser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOptions();
    m_glow->refresh();
}

void MessengerChooser::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path; moving the path in by half the border keeps the whole line
    // inside the widget.
    const qreal half = st::borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath outline;
    outline.addRoundedRect(box, st::boxRadius - half, st::boxRadius - half);
    p.fillPath(outline, palette.surfaceMuted);

    // The selected option's glow: this part lies on the box, the underlay
    // paints the part that reaches past it.
    if (const int i = selectedIndex(); i >= 0) {
        // The clip holds the glow inside the rounded box. It must be undone before the border is
        // drawn, or the outer half of that line would be cut off.
        p.save();
        p.setClipPath(outline);
        ShadowCache::paint(p, QRectF(optionRect(i)), st::optionRadius, AppPalette::brandGlow());
        p.restore();
    }

    // Drawn after the fill and the glow so that neither covers the border.
    p.setPen(QPen(palette.divider, st::borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

} // namespace tarovel
