/*
 * Builds and paints the two covers a service tab puts in place of its page or over it. The error
 * panel is static: its labels and buttons are laid out once, and a button press leaves only as a
 * signal for the owner to act on. The loading overlay moves between hidden and shown, with
 * setShown driving one opacity animation and the animation's end deciding whether the widget is
 * hidden. Both read the current palette each time they paint, so a repaint is enough to pick up
 * new background colours.
 */
#include "tab_panels.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/panel_button.h"
#include "client/ui/shadow_cache.h"
#include "client/ui/wrap_row.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace tp = tokens::tabPanels;
} // namespace

// The labels and buttons start without a parent. Adding them to the layouts below hands them to
// the column and the button container, which this panel owns in turn, so none is deleted by hand.
TabErrorPanel::TabErrorPanel(Icon icon, const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent)
    , m_title(new KitLabel(title))
    , m_message(new KitLabel(message))
    , m_retry(new PanelButton(QStringLiteral("تلاش مجدد"), PanelButtonVariant::primary, PanelButtonSize::md))
    , m_close(new PanelButton(QStringLiteral("بستن"), PanelButtonVariant::ghost, PanelButtonSize::md))
{
    setObjectName(QStringLiteral("tabErrorPanel"));

    auto *iconBox = new IconBox(icon, tp::iconSide);
    iconBox->setSoftGradientFill(true);
    iconBox->setCornerRadius(tp::iconRadius);
    iconBox->setGlyphSize(tp::iconPx);
    iconBox->setIconColor(paletteSlot(&AppPalette::accent));

    m_title->setTextStyle(tp::title);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setColor(paletteSlot(&AppPalette::text));
    m_message->setTextStyle(tp::message);
    m_message->setLineHeight(tp::messageLineHeight);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setColor(paletteSlot(&AppPalette::textMuted));

    m_retry->setIcon(Icon::refresh);
    // The panel neither retries nor closes anything itself: a press becomes a signal, and the
    // panel stays as it is until its owner reacts.
    m_retry->setAction([this] { emit retryRequested(); });
    m_close->setAction([this] { emit closeRequested(); });
    auto *buttons = new QWidget;
    auto *wrap = new WrapRow(tp::buttonSpacing, tp::buttonSpacing, buttons);
    // The primary button's glow is drawn in this container: room for it on
    // the sides and below, where it falls.
    const int glow = int(ShadowCache::extent(AppPalette::brandGlow()));
    wrap->setContentsMargins(glow, 0, glow, glow);
    wrap->addWidget(m_retry);
    wrap->addWidget(m_close);

    auto *column = new QWidget;
    column->setMaximumWidth(tp::maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(iconBox, 0, Qt::AlignHCenter);
    stack->addSpacing(tp::iconGap);
    stack->addWidget(m_title);
    stack->addSpacing(tp::titleGap);
    stack->addWidget(m_message);
    stack->addSpacing(tp::buttonsGap);
    stack->addWidget(buttons, 0, Qt::AlignHCenter);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(tp::padding, tp::padding, tp::padding, tp::padding);
    // Equal stretches above and below share the spare height, which keeps the column in the middle
    // of the tab.
    outer->addStretch(1);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

// Only the message can change after construction; the icon and the title stay as the constructor
// set them.
void TabErrorPanel::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString TabErrorPanel::title() const
{
    return m_title->text();
}

QString TabErrorPanel::message() const
{
    return m_message->text();
}

// Fills the whole widget, so nothing that lies beneath the panel shows through around the column.
void TabErrorPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::current().background);
}

LoadingOverlay::LoadingOverlay(QWidget *parent)
    : QWidget(parent)
    , m_box(new QWidget)
    , m_spinner(new LoadingSpinner(m_box))
    , m_fade(new QGraphicsOpacityEffect(this))
    , m_animation(new QPropertyAnimation(m_fade, "opacity", this))
{
    setObjectName(QStringLiteral("loadingOverlay"));
    setAccessibleName(QStringLiteral("در حال بارگذاری"));
    // Nothing under it may take a click while the page is not there yet.
    setAttribute(Qt::WA_NoMousePropagation);

    m_box->setFixedSize(tp::overlayBoxSide, tp::overlayBoxSide);
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(tp::overlayBoxPadding, tp::overlayBoxPadding, tp::overlayBoxPadding,
                                  tp::overlayBoxPadding);
    // The spinner fills what the padding leaves of the box: with a side of 60 and a padding of 10
    // it would be 40 across.
    m_spinner->setDiameter(tp::overlayBoxSide - 2 * tp::overlayBoxPadding);
    m_spinner->setStrokeWidth(tp::overlayStroke);
    boxLayout->addWidget(m_spinner, 0, Qt::AlignCenter);

    auto *label = new KitLabel(QStringLiteral("در حال بارگذاری…"));
    label->setTextStyle(tp::overlayLabel);
    label->setAlignment(Qt::AlignHCenter);
    label->setColor(paletteSlot(&AppPalette::text));

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(m_box, 0, Qt::AlignHCenter);
    column->addSpacing(tp::overlayLabelGap);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The fade lives on the overlay alone: a web view under an effect may not draw.
    m_fade->setOpacity(0);
    setGraphicsEffect(m_fade);
    m_animation->setDuration(tp::fadeMs);
    // Runs when a fade reaches its end. After a fade out the widget must really be hidden, because
    // at zero opacity it would still take the clicks meant for the page; after a fade in m_shown
    // is true and it stays.
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
    });
    hide();
}

LoadingOverlay::~LoadingOverlay() = default;

// A repeated call does nothing, with one exception: an immediate call for the state already being
// faded to cuts the fade short and jumps to its end. So setShown(true) followed at once by
// setShown(true, false) leaves the overlay fully opaque.
void LoadingOverlay::setShown(bool shown, bool animated)
{
    if (shown == m_shown && (animated || !isFading()))
        return;
    m_shown = shown;
    // Stopping midway does not emit finished, so the hide handler cannot run for a fade that is
    // being replaced.
    m_animation->stop();
    const qreal target = shown ? 1 : 0;
    if (!animated) {
        m_fade->setOpacity(target);
        setVisible(shown);
        return;
    }
    // The widget has to be visible for either fade to be seen, and on top of its siblings to cover
    // the page.
    show();
    raise();
    // Starting from the present opacity keeps a reversal smooth: a fade in turned back at 0.4 runs
    // from 0.4 to 0 instead of flashing to 1 first.
    m_animation->setStartValue(m_fade->opacity());
    m_animation->setEndValue(target);
    m_animation->start();
}

bool LoadingOverlay::isFading() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void LoadingOverlay::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor veil = palette.background;
    veil.setAlphaF(tp::overlayAlpha);
    painter.fillRect(rect(), veil);

    // The box widget only holds the place; its shadow and surface are drawn here from its laid-out
    // geometry. The order counts: veil, shadow, surface, and then the spinner, which as a child
    // paints after this.
    const QRectF box = QRectF(m_box->geometry());
    ShadowCache::paint(painter, box, tp::overlayBoxRadius, palette.shadowSmall);
    QPainterPath shape;
    shape.addRoundedRect(box, tp::overlayBoxRadius, tp::overlayBoxRadius);
    painter.fillPath(shape, palette.surface);
}

// This and the handlers below take the event and do nothing with it, since QWidget's own versions
// would mark it as ignored.
void LoadingOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void LoadingOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void LoadingOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void LoadingOverlay::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void LoadingOverlay::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace tarovel
