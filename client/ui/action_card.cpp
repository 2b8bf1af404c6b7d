/*
 * Fills a PanelCard with one row whose labels are made once and later changed only in their text.
 * The labels hold the only copy of the title, the subtitle and whether the subtitle shows, and the
 * getters read from them.
 */
#include "action_card.h"

#include "chevron_icon.h"
#include "icon_box.h"
#include "kit_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::actionCard;
constexpr int kMaxLines = 2;
} // namespace

ActionCard::ActionCard(Icon icon, const QString &title, const QString &subtitle, QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_icon(new IconBox(icon, st::iconSide))
    , m_title(new KitLabel(title))
    , m_subtitle(new KitLabel)
{
    setRadius(tokens::panelCard::cornerRadius);
    setPadding(st::padH, st::padV);
    m_title->setTextStyle(tokens::tileText::title);
    m_title->setMaxLines(kMaxLines);
    m_title->setColor(paletteSlot(&AppPalette::text));
    m_subtitle->setTextStyle(tokens::tileText::subtitle);
    m_subtitle->setLineHeight(tokens::tileText::subtitleLineHeight);
    m_subtitle->setMaxLines(kMaxLines);
    m_subtitle->setColor(paletteSlot(&AppPalette::textMuted));

    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(st::iconGap);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The stretch gives the texts all the spare width, which pushes the chevron to the trailing
    // end.
    row->addLayout(texts, 1);
    row->setAlignment(texts, Qt::AlignVCenter);
    row->addSpacing(st::chevronGap);
    row->addWidget(new ChevronIcon, 0, Qt::AlignVCenter);
    setChild(body);
    // Set last, when the label already has body as its parent: making a parentless widget visible
    // would open it as a window of its own.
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
    // isVisible() would be false until the card itself is on screen; isHidden() reflects the
    // choice made in setSubtitle.
    return !m_subtitle->isHidden();
}

} // namespace tarovel
