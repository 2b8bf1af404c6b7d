#include "offer_card.h"

#include "icon_box.h"
#include "kit_label.h"
#include "tappable_widget.h"
#include "wrap_row.h"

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

namespace st = tokens::offerCard;
namespace button = tokens::offerButton;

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
        m_label->setPixelSize(button::labelPx);
        m_label->setWeight(filled ? button::filledWeight : button::outlinedWeight);
        m_label->setLineHeight(button::labelLineHeight);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setColor(filled ? fixedColor(kFilledLabel) : white(1.0));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(button::padH, button::padV, button::padH, button::padV);
        row->setSpacing(0);
        row->addWidget(m_label);
        setMinimumSize(button::minSide, button::minSide);
        // Not Fixed vertically: a label that wraps in a narrow row makes the button taller.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        setAttribute(Qt::WA_Hover);
        m_opacity->setOpacity(tokens::disabledLook::opacity);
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
        constexpr qreal r = button::cornerRadius;
        shape.addRoundedRect(box, r, r);
        const QColor ink = m_filled ? kFilledLabel : QColor(Qt::white);
        if (m_filled)
            p.fillPath(shape, Qt::white);
        if (hasAction() && underMouse())
            p.fillPath(shape, withAlpha(ink, button::hoverAlpha));
        paintInk(p, shape, withAlpha(ink, tokens::pressInk::onFillAlpha));
        if (!m_filled) {
            constexpr qreal border = tokens::hairline::width;
            constexpr qreal half = border / 2;
            p.setPen(QPen(withAlpha(Qt::white, button::outlineAlpha), border));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(half, half, -half, -half), r - half, r - half);
        }
        if (hasAction() && hasFocus() && m_keyboardFocus) {
            constexpr qreal inset = button::focusRingInset;
            p.setPen(QPen(withAlpha(ink, tokens::buttonFocusRing::alpha), tokens::buttonFocusRing::width));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), r - inset, r - inset);
        }
    }

private:
    bool m_filled;
    KitLabel *m_label;
    QGraphicsOpacityEffect *m_opacity;
    bool m_keyboardFocus = false;
};

KitLabel *cardText(TextStyle style, qreal alpha)
{
    auto *label = new KitLabel;
    label->setTextStyle(style);
    label->setColor(white(alpha));
    return label;
}

} // namespace

OfferCard::OfferCard(Content content, QWidget *parent)
    : PanelCard(CardVariant::brand, parent)
    , m_icon(new IconBox(Icon::none, st::iconSide))
    , m_eyebrow(cardText(st::eyebrow, st::eyebrowAlpha))
    , m_title(cardText(st::title, 1.0))
    , m_quote(cardText(st::quote, st::quoteAlpha))
    , m_footnote(cardText(st::footnote, st::footnoteAlpha))
    , m_primary(new OfferButton(true))
    , m_secondary(new OfferButton(false))
{
    setRadius(tokens::panelCard::heroRadius);
    setPadding(st::padding, st::padding);

    m_icon->setCornerRadius(st::iconRadius);
    m_icon->setFill(white(st::iconFillAlpha));
    m_icon->setIconColor(white(1.0));
    m_icon->setGlyphSize(st::iconPx);
    m_quote->setLineHeight(st::quoteLineHeight);
    // The gaps above ride on the labels, so hiding one takes its gap along.
    m_title->setContentsMargins(0, st::titleGap, 0, 0);
    m_quote->setContentsMargins(0, st::noteGap, 0, 0);
    m_footnote->setContentsMargins(0, st::noteGap, 0, 0);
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
    row->addSpacing(st::iconGap);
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

    column->addSpacing(st::buttonsGap);
    auto *buttons = new QWidget;
    auto *wrap = new WrapRow(st::buttonRunGap, st::buttonRunGap, buttons);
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
