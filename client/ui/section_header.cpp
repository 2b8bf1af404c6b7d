#include "section_header.h"

#include "accent_bar.h"
#include "kit_label.h"
#include "panel_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::sectionHeader;
} // namespace

SectionHeader::SectionHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_title(new KitLabel(title, this))
    , m_subtitle(new KitLabel({}, this))
    , m_row(new QHBoxLayout(this))
{
    m_title->setTextStyle(st::title);
    m_title->setLineHeight(st::lineHeight);
    m_title->setColor(paletteSlot(&AppPalette::text));
    m_subtitle->setTextStyle(st::subtitle);
    m_subtitle->setLineHeight(st::lineHeight);
    m_subtitle->setColor(paletteSlot(&AppPalette::textMuted));

    m_row->setContentsMargins(0, 0, 0, st::gapBelow);
    m_row->setSpacing(0);
    // The bar stretches to the text block only, not to a taller action button.
    // The block is a widget: an aligned nested layout would get its one-line
    // height and cut a wrapping subtitle.
    auto *blockWidget = new QWidget(this);
    auto *block = new QHBoxLayout(blockWidget);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(st::barGap);
    block->addWidget(new AccentBar(st::barMinHeight, blockWidget));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title->setParent(blockWidget);
    m_subtitle->setParent(blockWidget);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    block->addLayout(texts, 1);
    m_row->addWidget(blockWidget, 1, Qt::AlignVCenter);
    setSubtitle(subtitle);
}

void SectionHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}

void SectionHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void SectionHeader::setAction(PanelButton *action)
{
    if (action == m_action)
        return;
    if (m_action) {
        // The spacing item sits just before the button.
        const int index = m_row->indexOf(m_action);
        m_row->removeWidget(m_action);
        if (QLayoutItem *gap = m_row->takeAt(index - 1))
            delete gap;
        delete m_action;
    }
    m_action = action;
    if (m_action) {
        m_row->addSpacing(st::actionGap);
        m_row->addWidget(m_action, 0, Qt::AlignVCenter);
    }
}

} // namespace tarovel
