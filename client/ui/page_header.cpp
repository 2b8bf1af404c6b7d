/*
 * Sets an accent bar beside a title stacked over a subtitle, with the space below the block built
 * into its own margin. The labels hold the texts, and the getters read them back.
 */
#include "page_header.h"

#include "accent_bar.h"
#include "kit_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::pageHeader;
} // namespace

PageHeader::PageHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_title(new KitLabel(title, this))
    , m_subtitle(new KitLabel(subtitle, this))
{
    m_title->setTextStyle(st::title);
    m_title->setLineHeight(st::titleLineHeight);
    m_title->setColor(paletteSlot(&AppPalette::text));
    m_subtitle->setTextStyle(st::subtitle);
    m_subtitle->setLineHeight(st::subtitleLineHeight);
    m_subtitle->setColor(paletteSlot(&AppPalette::textMuted));
    // The gap is the subtitle's own margin rather than layout spacing, so it goes away when the
    // subtitle is hidden.
    m_subtitle->setContentsMargins(0, st::titleGap, 0, 0);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, st::gapBelow);
    row->setSpacing(st::barGap);
    row->addWidget(new AccentBar(st::barMinHeight, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    // The label already has this text; the call is here to hide it when empty.
    setSubtitle(subtitle);
}

void PageHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}

void PageHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString PageHeader::title() const
{
    return m_title->text();
}

QString PageHeader::subtitle() const
{
    return m_subtitle->text();
}

} // namespace tarovel
