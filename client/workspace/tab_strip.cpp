/*
 * Shows the workspace's tabs as a scrolling row of chips and turns clicks and drags on them into
 * requests to the page. The page's tab model holds the truth: activating, closing, adding and
 * reordering all go to the page, and its tabsChanged signal brings the result back through
 * rebuild, which reuses chips by tab id. A chip only recognises gestures and reports a drag by
 * signals; the strip moves the chips and works out the landing index. Chips are placed by hand
 * inside the scrolled row, in logical positions counted from the reading side and mirrored for
 * right-to-left.
 */
#include "tab_strip.h"

#include "compact_icon_button.h"
#include "tab_ui_state.h"
#include "workspace_options_menu.h"
#include "workspace_page_ops.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/icon_glyph.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/selectable_button_accessible.h"
#include "client/ui/service_logo.h"
#include "client/ui/shown_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tarovel {

namespace {

namespace sst = tokens::workspace::tabStrip;
namespace cst = tokens::workspace::tabChip;

const QString kNewTab = QStringLiteral("تب جدید");
const QString kCloseTab = QStringLiteral("بستنِ تب");

// The chip row scrolls sideways; a plain wheel turns it too.
class ChipScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    // The larger of the two wheel axes wins, so a plain vertical wheel and a sideways swipe both
    // scroll the row. With the bar at 200 a delta of 120 sets it to 80; the bar itself keeps the
    // value within its range. Accepting the event keeps it from also scrolling a parent.
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar *bar = horizontalScrollBar();
        bar->setValue(bar->value() - step);
        event->accept();
    }
};

} // namespace

// One line of the chip's title. Where it does not fit, its end fades out
// rather than being cut at a letter; the end is the text's own, so a Latin
// name keeps its beginning in view in a right-to-left strip.
class FadingTitle : public QWidget
{
public:
    // Mouse events pass through to the chip, so a press on the title selects or drags it. The
    // ignored width policy keeps a long title from asking for room: it gets what the layout leaves
    // over.
    explicit FadingTitle(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setText(const QString &text)
    {
        m_text = text;
        update();
    }
    QString text() const { return m_text; }

    // The weight changes with the current state, so the height is measured again. A plain widget
    // has no size hint of its own, which is why the chip's constructor calls this before the title
    // is first shown.
    void setCurrent(bool current)
    {
        m_current = current;
        setFixedHeight(int(std::ceil(QFontMetricsF(font()).height())));
        update();
    }

    // Hides QWidget::font(), so that measuring and painting use the same font, with the weight of
    // the present state.
    QFont font() const { return KitLabel::kitFont(cst::titlePx, m_current ? cst::currentWeight : cst::otherWeight); }
    bool fits() const { return QFontMetricsF(font()).horizontalAdvance(m_text) <= width(); }

protected:
    // The text is drawn into a transparent image first, because the fade works by erasing alpha:
    // done directly on the widget it would erase the chip's background too. The image is sized in
    // device pixels and carries the ratio, so the drawing code can keep to logical coordinates and
    // the text stays sharp.
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = AppPalette::current();
        const qreal dpr = devicePixelRatioF();
        QImage line((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        line.setDevicePixelRatio(dpr);
        line.fill(Qt::transparent);
        const bool textRtl = m_text.isRightToLeft();
        const bool whole = fits();
        // A title that fits starts where the strip reads from.
        const bool startRight = whole ? isRightToLeft() : textRtl;
        {
            QPainter p(&line);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(font());
            p.setPen(m_current ? pal.text : pal.textMuted);
            p.setLayoutDirection(textRtl ? Qt::RightToLeft : Qt::LeftToRight);
            // AlignAbsolute stops Qt from swapping left and right when the painter's direction is
            // right-to-left; the side has already been chosen above.
            const Qt::Alignment align = Qt::AlignAbsolute | Qt::AlignVCenter | (startRight ? Qt::AlignRight : Qt::AlignLeft);
            p.drawText(QRectF(rect()), int(align) | Qt::TextSingleLine, m_text);
            if (!whole) {
                const qreal w = width();
                // The gradient runs from transparent at the cut edge to opaque further in, and
                // beyond its stops the end colours continue. With a width of 100 and a fade of 20,
                // a title starting at the left fades between 80 and 100 and is untouched before
                // that. The minimum keeps the fade inside a title narrower than it.
                const qreal fade = std::min<qreal>(cst::fadeWidth, w);
                QLinearGradient g;
                if (startRight) {
                    g.setStart(0, 0);
                    g.setFinalStop(fade, 0);
                } else {
                    g.setStart(w, 0);
                    g.setFinalStop(w - fade, 0);
                }
                g.setColorAt(0, Qt::transparent);
                g.setColorAt(1, Qt::black);
                // DestinationIn keeps the text already drawn and scales it by the gradient's
                // alpha, so the black of the gradient is never seen.
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                p.fillRect(rect(), g);
            }
        }
        QPainter(this).drawImage(0, 0, line);
    }

private:
    QString m_text;
    bool m_current = false;
};

// With no tabs the upper bound is returned, which also avoids dividing by zero. When many tabs
// push the share below the lower bound, the bound wins and the row grows wider than its area,
// which is when it scrolls. Each lower bound must not exceed its upper one, as std::clamp
// requires.
int tabChipWidth(int areaWidth, int tabCount, bool wide)
{
    const int low = wide ? sst::wideMinChip : sst::narrowMinChip;
    const int high = wide ? sst::wideMaxChip : sst::narrowMaxChip;
    if (tabCount <= 0)
        return high;
    const int available = std::max(0, areaWidth - sst::newTabReserve);
    return std::clamp(available / tabCount, low, high);
}

// Moving the chip at 1 to 3 gives 4, the slot before the tab after it, or the very end in a strip
// of four. Moving it from 3 to 1 gives 1 unchanged, as the tabs ahead of that slot do not shift.
int reorderInsertIndex(int from, int to)
{
    return from < to ? to + 1 : to;
}

// ---- TabChip ----------------------------------------------------------------

TabChip::TabChip(const WorkspaceTab &tab, int width, bool isCurrent, std::function<void()> onSelect,
                 std::function<void()> onClose, QWidget *parent)
    : QAbstractButton(parent)
    , m_tab(tab)
    , m_current(isCurrent)
    , m_onSelect(std::move(onSelect))
    , m_onClose(std::move(onClose))
    , m_leadBox(new QWidget(this))
    , m_title(new FadingTitle(this))
    , m_close(new CompactIconButton(Icon::close, kCloseTab, [this] {
        if (m_onClose)
            m_onClose();
    }))
    , m_longPress(new QTimer(this))
{
    announceAsSelectableButton(this);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedWidth(width);

    m_leadBox->setFixedSize(cst::leadSide, cst::leadSide);
    // Like the title, the mark lets the mouse through, so the chip gets the press wherever it
    // lands outside the close button.
    m_leadBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_close->setParent(this);
    m_close->setFixedSize(cst::closeWidth, cst::closeHeight);
    m_close->setGlyphSize(cst::closeIconPx);
    m_close->setTabStop(false);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->addWidget(m_leadBox, 0, Qt::AlignVCenter);
    row->addSpacing(cst::titleGap);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    // Needs the row installed as the chip's layout, since it sets that layout's margins.
    placePadding();

    // Started by a left press only when the chip may not drag at once. When it runs out the drag
    // begins under a resting pointer, without waiting for a move.
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        startDrag();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onSelect)
            m_onSelect();
    });

    // Together these bring a new chip to a complete state: setCurrent also gives the title its
    // height, and refreshLeading builds the first mark, with no load state attached yet.
    setCurrent(isCurrent);
    refreshTitle();
    refreshLeading();
}

// The old and new tabs are compared before m_tab is overwritten. refreshLeading keeps a mark of
// the same kind, so when one service's logo replaces another's the old mark has to be deleted and
// cleared here, or it would stay.
void TabChip::setTab(const WorkspaceTab &tab)
{
    const auto logoOf = [](const WorkspaceTab &t) {
        return t.subscription ? std::make_tuple(t.subscription->product.slug, t.subscription->product.name,
                                                t.subscription->product.iconSvg)
                              : std::make_tuple(QString(), QString(), std::optional<QString>());
    };
    const bool newLogo = tab.isBlank() != m_tab.isBlank() || logoOf(tab) != logoOf(m_tab);
    m_tab = tab;
    refreshTitle();
    if (newLogo) {
        delete m_leading;
        m_leading = nullptr;
        refreshLeading();
    }
}

void TabChip::setChipWidth(int width)
{
    setFixedWidth(width);
}

// The checked state follows for the button's accessibility. setChecked does not emit clicked, so
// marking a chip as current never asks the page to activate its tab again.
void TabChip::setCurrent(bool current)
{
    m_current = current;
    setChecked(current);
    m_title->setCurrent(current);
    update();
}

// Passing the same state again is free, which lets rebuild call this for each tab on every change.
// The old connection must go first, or a state that no longer belongs to the chip would keep
// refreshing its mark.
void TabChip::setUiState(TabUiState *state)
{
    if (m_state == state)
        return;
    disconnect(m_stateConnection);
    m_state = state;
    if (state)
        m_stateConnection = connect(state, &TabUiState::changed, this, &TabChip::refreshLeading);
    refreshLeading();
}

QString TabChip::title() const
{
    return m_title->text();
}

// Being current outranks hovering. A transparent result tells paintEvent to draw nothing, so what
// lies under the strip shows through.
QColor TabChip::backgroundColor() const
{
    const AppPalette &pal = AppPalette::current();
    if (m_current)
        return pal.surface;
    if (m_hovered)
        return pal.surfaceMuted;
    return Qt::transparent;
}

// The button's own text is set as well, though it is not drawn twice: paintEvent paints the
// background alone and leaves the words to the title widget.
void TabChip::refreshTitle()
{
    const QString title = shownLine(tabTitle(m_tab));
    m_title->setText(title);
    setAccessibleName(title);
    setText(title);
}

// A ready state with progress below 1 shows the spinner, for a blank tab too; at 1, or without a
// state, the tab's own mark returns. A tab that is neither loading nor blank must have a
// subscription, which is read here unchecked.
void TabChip::refreshLeading()
{
    const bool loading = m_state && m_state->ready() && m_state->progress() < 1;
    const LeadKind kind = loading ? LeadKind::spinner : m_tab.isBlank() ? LeadKind::blank : LeadKind::logo;
    // Progress moves many times a load: a turning spinner stays as it is.
    if (m_leading && kind == m_leadKind)
        return;
    m_leadKind = kind;
    delete m_leading;
    if (loading) {
        auto *spinner = new LoadingSpinner(m_leadBox);
        spinner->setDiameter(int(std::round(cst::leadSide - 2 * cst::spinnerInset)));
        spinner->setStrokeWidth(cst::spinnerStroke);
        m_leading = spinner;
    } else if (m_tab.isBlank()) {
        m_leading = new IconGlyph(Icon::apps, cst::blankIconPx, paletteSlot(&AppPalette::textFaint), m_leadBox);
    } else {
        const Product &product = m_tab.subscription->product;
        auto *logo = new ServiceLogo(product.slug, product.name, cst::leadSide, m_leadBox);
        logo->setSvg(product.iconSvg);
        m_leading = logo;
    }
    m_leading->setObjectName(QStringLiteral("chipLeading"));
    // The mark box has no layout, so the mark is centred by hand. It takes its size hint cut to
    // the box, or the full box if it has none: a mark of 14 in a box of 20 starts at 3.
    const QSize s = m_leading->sizeHint().isValid() ? m_leading->sizeHint().boundedTo(m_leadBox->size())
                                                    : m_leadBox->size();
    m_leading->setGeometry(QRect(QPoint((cst::leadSide - s.width()) / 2, (cst::leadSide - s.height()) / 2), s));
    // A child created under a parent that is already visible stays hidden until it is shown.
    m_leading->show();
}

void TabChip::placePadding()
{
    if (isRightToLeft())
        layout()->setContentsMargins(0, 0, cst::padStart, 0);
    else
        layout()->setContentsMargins(cst::padStart, 0, 0, 0);
}

void TabChip::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placePadding();
}

void TabChip::paintEvent(QPaintEvent *)
{
    const QColor fill = backgroundColor();
    if (fill.alpha() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Rounded at the top only; the square bottom meets what lies under the strip.
    const QRectF r = rect();
    const qreal rad = cst::cornerRadius;
    QPainterPath path;
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + rad);
    path.quadTo(r.left(), r.top(), r.left() + rad, r.top());
    path.lineTo(r.right() + 1 - rad, r.top());
    path.quadTo(r.right() + 1, r.top(), r.right() + 1, r.top() + rad);
    path.lineTo(r.right() + 1, r.bottom() + 1);
    path.closeSubpath();
    p.fillPath(path, fill);
}

void TabChip::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TabChip::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// A middle press closes the tab at once and never reaches the base class, so it causes no click. A
// left press goes on to it, as the base class turns press and release into the click that selects
// the tab.
void TabChip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        if (m_onClose)
            m_onClose();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Kept in screen coordinates because the strip moves the chip during a drag; a position
        // relative to the chip would shift along with it.
        m_pressAt = event->globalPosition().toPoint();
        m_dragging = false;
        m_longPressed = false;
        if (!m_dragAtOnce)
            m_longPress->start();
    }
    QAbstractButton::mousePressEvent(event);
}

void TabChip::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    // Only the horizontal distance is reported, while the threshold below counts both axes: with a
    // drag distance of 10, a move of 6 across and 4 down is enough. A drag that starts here falls
    // through to the report in the same event, so the chip catches up with the pointer
    // immediately.
    const int dx = event->globalPosition().toPoint().x() - m_pressAt.x();
    if (!m_dragging) {
        const bool moved =
            (event->globalPosition().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance();
        if (moved && m_dragAtOnce)
            startDrag();
        else if (moved && !m_longPressed)
            // On a narrow window a quick sweep is not a drag.
            m_longPress->stop();
    }
    if (m_dragging) {
        emit dragMoved(dx);
        event->accept();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

// The end of a drag is kept from the base class, so it cannot count as a click. This holds for a
// long press released without moving too: it ends a drag and does not select the tab. The flag is
// cleared before the signal, whose receivers may rebuild the strip.
void TabChip::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress->stop();
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        setDown(false);
        event->accept();
        emit dragFinished();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

// Reached from the long-press timer or from a move, whichever applies to the window. Lifting the
// pressed state abandons the click that the press had begun.
void TabChip::startDrag()
{
    if (m_dragging)
        return;
    m_dragging = true;
    setDown(false);
    emit dragStarted();
}

// ---- TabStrip ---------------------------------------------------------------

TabStrip::TabStrip(WorkspacePageOps &page, bool wide, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_wide(wide)
    , m_scroll(new ChipScrollArea)
    , m_row(new QWidget)
    , m_newTab(new CompactIconButton(Icon::add, kNewTab, [this] { m_page.newBlankTab(); }))
{
    setObjectName(QStringLiteral("tabStrip"));
    setFixedHeight(wide ? sst::wideHeight : sst::narrowHeight);

    m_scroll->setObjectName(QStringLiteral("tabChipArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The row's size comes from layoutChips, so the scroll area must not stretch it.
    m_scroll->setWidgetResizable(false);
    // The bar is hidden but still in use: the wheel and showCurrentChip scroll the row through its
    // value.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_row);
    m_row->setAutoFillBackground(false);
    m_newTab->setObjectName(QStringLiteral("newTabButton"));

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(m_scroll, 0, Qt::AlignBottom);
    line->addWidget(m_newTab, 0, Qt::AlignVCenter);
    line->addStretch(1);
    if (!wide) {
        m_menu = new WorkspaceOptionsMenu(page);
        line->addWidget(m_menu, 0, Qt::AlignVCenter);
    }

    // The signal tells of later changes only, so the tabs that exist already are brought in by the
    // direct call.
    connect(&m_page, &WorkspacePageOps::tabsChanged, this, &TabStrip::rebuild);
    rebuild();
}

// The hash has no order of its own; m_order supplies it.
QList<TabChip *> TabStrip::chips() const
{
    QList<TabChip *> list;
    for (const WorkspaceTabId id : m_order)
        list << m_chips.value(id);
    return list;
}

void TabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChips();
}

void TabStrip::rebuild()
{
    // A change of the tabs ends a drag; the chips take their new places.
    m_dragged = nullptr;
    const WorkspaceTabs &model = m_page.tabModel();
    QHash<WorkspaceTabId, TabChip *> kept;
    m_order.clear();
    for (const WorkspaceTab &tab : model.tabs()) {
        // Each chip still in use is taken out of m_chips, so what is left there after the loop
        // belongs to tabs that are gone.
        TabChip *chip = m_chips.take(tab.id);
        if (!chip) {
            // The id is copied for the callbacks, which outlive the model's tab that the loop
            // refers to. The width is provisional, at least 1 because none has been computed on
            // the first run; layoutChips sets the real one.
            const WorkspaceTabId id = tab.id;
            chip = new TabChip(
                tab, std::max(m_chipWidth, 1), false, [this, id] { m_page.activateTab(id); },
                [this, id] { m_page.closeTab(id); }, m_row);
            chip->setDragAtOnce(m_wide);
            // Records where the drag begins and lifts the chip above its neighbours, which it will
            // pass over. Until the first move it would land where it started.
            connect(chip, &TabChip::dragStarted, this, [this, chip] {
                m_dragged = chip;
                m_dragFrom = int(m_order.indexOf(chip->tabId()));
                m_dragTo = m_dragFrom;
                m_dragDx = 0;
                chip->raise();
            });
            connect(chip, &TabChip::dragMoved, this, [this, chip](int dx) { dragTo(chip, dx); });
            connect(chip, &TabChip::dragFinished, this, [this, chip] { drop(chip); });
            chip->show();
        } else {
            chip->setTab(tab);
        }
        chip->setCurrent(tab.id == model.current());
        chip->setUiState(m_page.uiState(tab.id));
        m_order << tab.id;
        kept.insert(tab.id, chip);
    }
    // A chip may be the one whose click closed its tab: it goes once the click is over.
    for (TabChip *gone : std::as_const(m_chips)) {
        gone->hide();
        gone->deleteLater();
    }
    m_chips = kept;
    layoutChips();
}

// Sizes the row and places the chips, after a resize as well as after a change of the tabs. The
// scroll area is as wide as the row while that fits, so the new-tab button follows the last chip:
// with 600 available, a row of 450 gives an area of 450, and a row of 900 gives 600 with 300 left
// to scroll.
void TabStrip::layoutChips()
{
    const int menuWidth = m_menu ? m_menu->sizeHint().width() : 0;
    const int area = std::max(0, width() - menuWidth);
    const int n = int(m_order.size());
    m_chipWidth = tabChipWidth(area, n, m_wide);
    const int available = std::max(0, area - sst::newTabReserve);
    const int rowWidth = n * (m_chipWidth + cst::gapAfter);
    m_row->setFixedSize(rowWidth, height());
    m_scroll->setFixedSize(std::min(available, rowWidth), height());
    for (TabChip *chip : std::as_const(m_chips)) {
        chip->setChipWidth(m_chipWidth);
        chip->setFixedHeight(height() - cst::gapAbove);
    }
    placeChips(-1);
    // The area takes its new scroll range once its own resize is through.
    QTimer::singleShot(0, this, &TabStrip::showCurrentChip);
}

// QScrollArea::ensureWidgetVisible takes the bar's value for a position from
// the left, which a right-to-left area counts from the right.
void TabStrip::showCurrentChip()
{
    // Without a current chip there is nothing to show, and during a drag scrolling would pull the
    // row from under the pointer.
    TabChip *current = m_chips.value(m_page.tabModel().current());
    if (!current || m_dragged)
        return;
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    const int seenWidth = m_scroll->viewport()->width();
    const int range = std::max(0, m_row->width() - seenWidth);
    const int seenFrom = -m_row->x();
    // Scrolls as little as possible. In a view of 300, a chip at 400 with a width of 120 is whole
    // when the left edge lies between 220 and 400, so from 0 it moves to 220. In a row of 900 the
    // range is 600, and a right-to-left bar gets 600 - 220 = 380.
    const int from = std::clamp(seenFrom, current->x() + current->width() - seenWidth, current->x());
    const int clamped = std::clamp(from, 0, range);
    bar->setValue(isRightToLeft() ? range - clamped : clamped);
}

// Index 0 is at the reading side. With chips of 100, gaps of 2 and three tabs the row is 306 wide:
// index 0 lies at 0 left-to-right and at 206 right-to-left.
int TabStrip::chipSlotAt(int index) const
{
    const int logical = index * (m_chipWidth + cst::gapAfter);
    return isRightToLeft() ? m_row->width() - logical - m_chipWidth : logical;
}

// The chips in strip order, with the dragged one lifted out and the others
// closed up around the slot it would land in.
void TabStrip::placeChips(int draggedTo)
{
    // Works on a copy, since the real order changes only when the page reports it. Dragging A of A
    // B C D to index 2 lays out B C A D and skips A, leaving slot 2 open under it. With -1 every
    // chip goes to its regular slot, a dragged one included.
    QList<WorkspaceTabId> order = m_order;
    if (m_dragged && draggedTo >= 0 && m_dragFrom >= 0)
        order.move(m_dragFrom, draggedTo);
    for (int i = 0; i < order.size(); ++i) {
        TabChip *chip = m_chips.value(order.at(i));
        if (!chip || (draggedTo >= 0 && chip == m_dragged))
            continue;
        chip->move(chipSlotAt(i), cst::gapAbove);
    }
}

void TabStrip::dragTo(TabChip *chip, int dx)
{
    // After a rebuild has ended the drag, the chip may still send moves while the button is held;
    // they are dropped here.
    if (chip != m_dragged || m_dragFrom < 0)
        return;
    const int slot = m_chipWidth + cst::gapAfter;
    const int n = int(m_order.size());
    const int logicalDx = isRightToLeft() ? -dx : dx;
    // The position is counted from the reading side and held between the first and the last slot.
    // With slots of 100, a chip from index 1 moved by 160 stands at 260 and rounds to index 3, so
    // the others make way once it is more than halfway to a slot. The chip itself follows the
    // pointer without snapping.
    const int left = std::clamp(m_dragFrom * slot + logicalDx, 0, (n - 1) * slot);
    m_dragDx = dx;
    m_dragTo = std::clamp(int(std::lround(double(left) / slot)), 0, n - 1);
    const int visual = isRightToLeft() ? m_row->width() - left - m_chipWidth : left;
    chip->move(visual, cst::gapAbove);
    placeChips(m_dragTo);
}

void TabStrip::drop(TabChip *chip)
{
    if (chip != m_dragged)
        return;
    // The drag's state is copied and cleared before the page is called, as the reorder can lead
    // straight back into rebuild. The chips first return to their old slots, and the new order
    // arrives with the page's change. A chip dropped where it began asks for nothing; one taken
    // from 0 to 2 calls reorderTab(0, 3).
    const int from = m_dragFrom;
    const int to = m_dragTo;
    m_dragged = nullptr;
    m_dragFrom = m_dragTo = -1;
    placeChips(-1);
    if (from >= 0 && to >= 0 && from != to)
        m_page.reorderTab(from, reorderInsertIndex(from, to));
}

} // namespace tarovel
