/*
 * Fills a card with a centred column of icon tile, title and message, plus an action button that
 * can be swapped later. The constructor builds the column once, and the setters then change its
 * widgets in place. The button and the gap above it come and go together in setActionButton().
 */
#include "empty_state.h"

#include "icon_box.h"
#include "kit_label.h"
#include "panel_button.h"

#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::emptyState;
} // namespace

EmptyState::EmptyState(Icon icon, const QString &title, const QString &message, QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_iconBox(new IconBox(icon, st::tileSide))
    , m_title(new KitLabel(title))
    , m_message(new KitLabel(message))
    , m_buttonGap(new QWidget)
    , m_column(new QVBoxLayout)
{
    setRadius(tokens::panelCard::cornerRadius);
    setPadding(st::padH, st::padV);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_iconBox->setSoftGradientFill(true);
    m_iconBox->setCornerRadius(st::tileRadius);
    m_iconBox->setGlyphSize(st::tileIconPx);
    m_iconBox->setIconColor(paletteSlot(&AppPalette::accent));
    m_title->setTextStyle(st::title);
    // The labels are added to the column without an alignment, so they get its full width and must
    // centre their own text.
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setColor(paletteSlot(&AppPalette::text));
    m_message->setTextStyle(st::message);
    m_message->setLineHeight(st::messageLineHeight);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setColor(paletteSlot(&AppPalette::textMuted));
    m_buttonGap->setFixedHeight(st::actionGap);
    // The gap is a widget because a layout spacer cannot be hidden. Hidden explicitly, it stays
    // out of the layout when the card is shown, so a card without a button has no extra space at
    // the bottom.
    m_buttonGap->hide();

    auto *body = new QWidget;
    body->setLayout(m_column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_iconBox, 0, Qt::AlignHCenter);
    m_column->addSpacing(st::tileGap);
    m_column->addWidget(m_title);
    m_column->addSpacing(st::titleGap);
    m_column->addWidget(m_message);
    m_column->addWidget(m_buttonGap);
    setChild(body);
}

void EmptyState::setIcon(Icon icon)
{
    m_iconBox->setIcon(icon);
}

void EmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
}

void EmptyState::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString EmptyState::title() const
{
    return m_title->text();
}

QString EmptyState::message() const
{
    return m_message->text();
}

void EmptyState::setActionButton(PanelButton *button)
{
    // Without this check, passing the current button again would delete it and then add the dead
    // pointer to the column.
    if (button == m_button)
        return;
    // The delete takes effect at once, so pointers obtained earlier from actionButton() are dead
    // afterwards. Deleting also removes the button from the column, and a null pointer is harmless
    // here.
    delete m_button;
    m_button = button;
    m_buttonGap->setVisible(m_button);
    // The new button goes to the end of the column, right below the gap, and is reparented to the
    // card's body.
    if (m_button)
        m_column->addWidget(m_button, 0, Qt::AlignHCenter);
}

} // namespace tarovel
