#include "action_card.h"

#include "chevron_icon.h"
#include "icon_box.h"
#include "kit_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {
constexpr int kPadH = 14;
constexpr int kPadV = 12;
constexpr int kBoxSide = 44;
constexpr int kBoxGap = 12;
constexpr int kChevronGap = 8;
constexpr qreal kTitlePx = 14;
constexpr int kTitleWeight = 800;
constexpr qreal kSubtitlePx = 12;
constexpr qreal kSubtitleLineHeight = 1.6;
constexpr int kMaxLines = 2;
} // namespace

ActionCard::ActionCard(Icon icon, const QString &title, const QString &subtitle, QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_icon(new IconBox(icon, kBoxSide))
    , m_title(new KitLabel(title))
    , m_subtitle(new KitLabel)
{
    setRadius(kRadius);
    setPadding(kPadH, kPadV);
    m_title->setPixelSize(kTitlePx);
    m_title->setWeight(kTitleWeight);
    m_title->setMaxLines(kMaxLines);
    m_title->setColor(paletteSlot(&AppPalette::text));
    m_subtitle->setPixelSize(kSubtitlePx);
    m_subtitle->setLineHeight(kSubtitleLineHeight);
    m_subtitle->setMaxLines(kMaxLines);
    m_subtitle->setColor(paletteSlot(&AppPalette::textMuted));

    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(kBoxGap);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->setAlignment(texts, Qt::AlignVCenter);
    row->addSpacing(kChevronGap);
    row->addWidget(new ChevronIcon, 0, Qt::AlignVCenter);
    setChild(body);
    setSubtitle(subtitle);
}

void ActionCard::setTitle(const QString &title)
{
    m_title->setText(title);
}

void ActionCard::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString ActionCard::title() const
{
    return m_title->text();
}

bool ActionCard::showsSubtitle() const
{
    return !m_subtitle->isHidden();
}

} // namespace tarovel
