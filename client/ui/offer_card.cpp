#include "offer_card.h"

#include "icon_box.h"
#include "kit_label.h"
#include "tappable_widget.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarovel {

namespace {

constexpr int kCardPadding = 20;
constexpr int kIconBoxSide = 48;
constexpr qreal kIconBoxRadius = 20;
constexpr qreal kIconBoxAlpha = 0.15;
constexpr qreal kIconPx = 24;
constexpr int kIconGap = 14;

constexpr int kRegularWeight = 400;
constexpr qreal kEyebrowPx = 13;
constexpr int kEyebrowWeight = 700;
constexpr qreal kEyebrowAlpha = 0.80;
constexpr int kTitleGap = 2;
constexpr qreal kTitlePx = 18;
constexpr int kTitleWeight = 900;
constexpr int kNoteGap = 6;
constexpr qreal kQuotePx = 13.5;
constexpr qreal kQuoteAlpha = 0.90;
constexpr qreal kQuoteLineHeight = 1.8;
constexpr qreal kFootnotePx = 12;
constexpr qreal kFootnoteAlpha = 0.75;

constexpr int kButtonsGap = 18;
constexpr int kRunSpacing = 8;

constexpr int kButtonPadH = 22;
constexpr int kButtonPadV = 14;
constexpr int kButtonMinSide = 48;
constexpr qreal kButtonRadius = 16;
constexpr qreal kButtonLabelPx = 14;
constexpr qreal kButtonLineHeight = 1.4;
constexpr int kFilledWeight = 800;
constexpr int kOutlinedWeight = 700;
constexpr qreal kOutlineAlpha = 0.40;
constexpr qreal kDisabledOpacity = 0.5;
const QColor kFilledLabel(0x3C, 0x16, 0x8F);

PaletteColor white(qreal alpha)
{
    return fixedColor(withAlpha(Qt::white, alpha));
}

// The two buttons of the card. The kit's PanelButton has no white or
// see-through look, and these keep the brand colours in both themes. Like
// PanelButton, one without an action is disabled (callers clear the actions
// while a request runs).
class OfferButton : public TappableWidget
{
public:
    explicit OfferButton(bool filled)
        : m_filled(filled)
        , m_label(new KitLabel)
        , m_opacity(new QGraphicsOpacityEffect(this))
    {
        m_label->setPixelSize(kButtonLabelPx);
        m_label->setWeight(filled ? kFilledWeight : kOutlinedWeight);
        m_label->setLineHeight(kButtonLineHeight);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setColor(filled ? fixedColor(kFilledLabel) : white(1.0));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kButtonPadH, kButtonPadV, kButtonPadH, kButtonPadV);
        row->setSpacing(0);
        row->addWidget(m_label);
        setMinimumSize(kButtonMinSide, kButtonMinSide);
        // Not Fixed vertically: a label that wraps in a narrow row makes the button taller.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        setAttribute(Qt::WA_Hover);
        m_opacity->setOpacity(kDisabledOpacity);
        setGraphicsEffect(m_opacity);
        setFocusPolicy(Qt::StrongFocus);
        setKeyActivation(true);
        setDisabledWhileInert(true);
        // The action may take the card away (an accepted invitation); clicked()
        // only comes while the button is still there.
        connect(this, &TappableWidget::clicked, this, qOverload<>(&QWidget::update));
        setAction({});
    }

    void setLabel(const QString &label)
    {
        m_label->setText(label);
        setAccessibleName(label);
    }

protected:
    void actionChanged() override
    {
        m_opacity->setEnabled(!hasAction());
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // The ring marks keyboard travel only, not the focus a window hands
        // its first button when it opens.
        const Qt::FocusReason reason = event->reason();
        m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                          || reason == Qt::ShortcutFocusReason;
        TappableWidget::focusInEvent(event);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return TappableWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        QPainterPath shape;
        shape.addRoundedRect(box, kButtonRadius, kButtonRadius);
        const QColor ink = m_filled ? kFilledLabel : QColor(Qt::white);
        if (m_filled)
            p.fillPath(shape, Qt::white);
        if (hasAction() && underMouse())
            p.fillPath(shape, withAlpha(ink, 0.08));
        paintInk(p, shape, withAlpha(ink, 0.12));
        if (!m_filled) {
            p.setPen(QPen(withAlpha(Qt::white, kOutlineAlpha), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kButtonRadius - 0.5, kButtonRadius - 0.5);
        }
        if (hasAction() && hasFocus() && m_keyboardFocus) {
            p.setPen(QPen(withAlpha(ink, 0.6), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(2, 2, -2, -2), kButtonRadius - 2, kButtonRadius - 2);
        }
    }

private:
    bool m_filled;
    KitLabel *m_label;
    QGraphicsOpacityEffect *m_opacity;
    bool m_keyboardFocus = false;
};

// Children in runs from the start side at their preferred width (never wider
// than the row), wrapping to a new run when the next one does not fit.
class WrapRow : public QLayout
{
public:
    WrapRow(int spacing, int runSpacing, QWidget *parent)
        : QLayout(parent)
        , m_spacing(spacing)
        , m_runSpacing(runSpacing)
    {
        setContentsMargins(0, 0, 0, 0);
    }

    ~WrapRow() override { qDeleteAll(m_items); }

    void addItem(QLayoutItem *item) override
    {
        m_items << item;
        invalidate();
    }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override
    {
        return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
    }
    QLayoutItem *takeAt(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return nullptr;
        QLayoutItem *item = m_items.takeAt(index);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QMargins m = contentsMargins();
        return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
    }

    QSize sizeHint() const override
    {
        // Everything on one run.
        int width = 0;
        bool first = true;
        for (const QLayoutItem *item : m_items) {
            if (item->isEmpty())
                continue;
            width += item->sizeHint().width() + (first ? 0 : m_spacing);
            first = false;
        }
        const QMargins m = contentsMargins();
        width += m.left() + m.right();
        return QSize(width, heightForWidth(width));
    }

    QSize minimumSize() const override
    {
        int width = 0;
        for (const QLayoutItem *item : m_items) {
            if (!item->isEmpty())
                width = std::max(width, item->minimumSize().width());
        }
        const QMargins m = contentsMargins();
        return QSize(width + m.left() + m.right(), m.top() + m.bottom());
    }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(contentsRect(), true);
    }

private:
    int arrange(const QRect &rect, bool apply) const
    {
        const bool rtl = parentWidget() && parentWidget()->isRightToLeft();
        const int available = std::max(0, rect.width());
        struct Placed
        {
            QLayoutItem *item;
            int offset;
            QSize size;
        };
        QList<Placed> run;
        int y = rect.y();
        int used = 0;
        bool anyRun = false;

        const auto flush = [&] {
            if (run.isEmpty())
                return;
            int height = 0;
            for (const Placed &placed : run)
                height = std::max(height, placed.size.height());
            if (apply) {
                for (const Placed &placed : run) {
                    // Runs start at the reading side: the right edge in right to left.
                    const int x = rtl ? rect.x() + available - placed.offset - placed.size.width()
                                      : rect.x() + placed.offset;
                    placed.item->setGeometry(QRect(QPoint(x, y), placed.size));
                }
            }
            y += height;
            anyRun = true;
            run.clear();
            used = 0;
        };

        for (QLayoutItem *item : m_items) {
            if (item->isEmpty())
                continue;
            const int width = std::clamp(item->sizeHint().width(), std::min(item->minimumSize().width(), available),
                                         available);
            const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            if (!run.isEmpty() && used + m_spacing + width > available) {
                flush();
                y += m_runSpacing;
            }
            const int offset = run.isEmpty() ? 0 : used + m_spacing;
            run << Placed{item, offset, QSize(width, height)};
            used = offset + width;
        }
        flush();
        return anyRun ? y - rect.y() : 0;
    }

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_runSpacing;
};

KitLabel *cardText(qreal px, int weight, qreal alpha)
{
    auto *label = new KitLabel;
    label->setPixelSize(px);
    label->setWeight(weight);
    label->setColor(white(alpha));
    return label;
}

} // namespace

OfferCard::OfferCard(Content content, QWidget *parent)
    : PanelCard(CardVariant::brand, parent)
    , m_icon(new IconBox(Icon::none, kIconBoxSide))
    , m_eyebrow(cardText(kEyebrowPx, kEyebrowWeight, kEyebrowAlpha))
    , m_title(cardText(kTitlePx, kTitleWeight, 1.0))
    , m_quote(cardText(kQuotePx, kRegularWeight, kQuoteAlpha))
    , m_footnote(cardText(kFootnotePx, kRegularWeight, kFootnoteAlpha))
    , m_primary(new OfferButton(true))
    , m_secondary(new OfferButton(false))
{
    setRadius(kHeroRadius);
    setPadding(kCardPadding, kCardPadding);

    m_icon->setCornerRadius(kIconBoxRadius);
    m_icon->setFill(white(kIconBoxAlpha));
    m_icon->setIconColor(white(1.0));
    m_icon->setGlyphSize(kIconPx);
    m_quote->setLineHeight(kQuoteLineHeight);
    // The gaps above ride on the labels, so hiding one takes its gap along.
    m_title->setContentsMargins(0, kTitleGap, 0, 0);
    m_quote->setContentsMargins(0, kNoteGap, 0, 0);
    m_footnote->setContentsMargins(0, kNoteGap, 0, 0);
    m_eyebrow->setObjectName(QStringLiteral("offerEyebrow"));
    m_title->setObjectName(QStringLiteral("offerTitle"));
    m_quote->setObjectName(QStringLiteral("offerQuote"));
    m_footnote->setObjectName(QStringLiteral("offerFootnote"));
    m_primary->setObjectName(QStringLiteral("offerPrimary"));
    m_secondary->setObjectName(QStringLiteral("offerSecondary"));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(kIconGap);
    // A widget rather than a nested layout: an aligned layout item gets its
    // size-hint height, which cuts a wrapped quote to one line.
    auto *textColumn = new QWidget;
    auto *texts = new QVBoxLayout(textColumn);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addWidget(m_eyebrow);
    texts->addWidget(m_title);
    texts->addWidget(m_quote);
    texts->addWidget(m_footnote);
    row->addWidget(textColumn, 1, Qt::AlignVCenter);
    column->addLayout(row);

    column->addSpacing(kButtonsGap);
    auto *buttons = new QWidget;
    auto *wrap = new WrapRow(kRunSpacing, kRunSpacing, buttons);
    wrap->addWidget(m_primary);
    wrap->addWidget(m_secondary);
    column->addWidget(buttons);
    setChild(body);

    setContent(std::move(content));
}

OfferCard::OfferCard(QWidget *parent)
    : OfferCard(Content{}, parent)
{
}

OfferCard::~OfferCard() = default;

void OfferCard::setContent(Content content)
{
    m_content = std::move(content);
    const Content &c = m_content;
    m_icon->setIcon(c.icon);
    m_eyebrow->setText(c.eyebrow);
    m_title->setText(c.title);
    m_quote->setText(c.quote);
    m_quote->setVisible(!c.quote.isEmpty());
    m_footnote->setText(c.footnote.value_or(QString()));
    m_footnote->setVisible(c.footnote.has_value());

    auto *primary = static_cast<OfferButton *>(m_primary);
    primary->setLabel(c.primaryLabel);
    primary->setAction(c.primaryAction);
    auto *secondary = static_cast<OfferButton *>(m_secondary);
    secondary->setLabel(c.secondaryLabel.value_or(QString()));
    secondary->setAction(c.secondaryAction);
    secondary->setVisible(c.secondaryLabel.has_value());
}

bool OfferCard::showsQuote() const
{
    return !m_quote->isHidden();
}

bool OfferCard::showsFootnote() const
{
    return !m_footnote->isHidden();
}

bool OfferCard::showsSecondary() const
{
    return !m_secondary->isHidden();
}

} // namespace tarovel
