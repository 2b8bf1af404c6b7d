#include "empty_state.h"

#include "icon_box.h"
#include "kit_label.h"
#include "panel_button.h"

#include <QVBoxLayout>

namespace tarovel {

namespace {
constexpr int kPadH = 24;
constexpr int kPadV = 48;
constexpr int kTileSide = 64;
constexpr qreal kTileRadius = 20;
constexpr qreal kTileIconPx = 28;
constexpr int kTileGap = 16;
constexpr qreal kTitlePx = 15;
constexpr int kTitleWeight = 800;
constexpr int kTitleGap = 6;
constexpr qreal kMessagePx = 13.5;
constexpr qreal kMessageLineHeight = 1.8;
constexpr int kActionGap = 20;
} // namespace

EmptyState::EmptyState(Icon icon, const QString &title, const QString &message, QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_iconBox(new IconBox(icon, kTileSide))
    , m_title(new KitLabel(title))
    , m_message(new KitLabel(message))
    , m_buttonGap(new QWidget)
    , m_column(new QVBoxLayout)
{
    setRadius(kRadius);
    setPadding(kPadH, kPadV);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_iconBox->setSoftGradientFill(true);
    m_iconBox->setCornerRadius(kTileRadius);
    m_iconBox->setGlyphSize(kTileIconPx);
    m_iconBox->setIconColor(paletteSlot(&AppPalette::accent));
    m_title->setPixelSize(kTitlePx);
    m_title->setWeight(kTitleWeight);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setColor(paletteSlot(&AppPalette::text));
    m_message->setPixelSize(kMessagePx);
    m_message->setLineHeight(kMessageLineHeight);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setColor(paletteSlot(&AppPalette::textMuted));
    m_buttonGap->setFixedHeight(kActionGap);
    m_buttonGap->hide();

    auto *body = new QWidget;
    body->setLayout(m_column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_iconBox, 0, Qt::AlignHCenter);
    m_column->addSpacing(kTileGap);
    m_column->addWidget(m_title);
    m_column->addSpacing(kTitleGap);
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
    if (button == m_button)
        return;
    delete m_button;
    m_button = button;
    m_buttonGap->setVisible(m_button);
    if (m_button)
        m_column->addWidget(m_button, 0, Qt::AlignHCenter);
}

} // namespace tarovel
