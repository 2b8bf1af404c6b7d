#include "page_header.h"

#include "accent_bar.h"
#include "kit_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {
constexpr int kBarMin = 28;
constexpr int kBarGap = 12;
constexpr qreal kTitlePx = 21;
constexpr int kTitleWeight = 900;
constexpr qreal kTitleLineHeight = 1.5;
constexpr int kTitleGap = 2;
constexpr qreal kSubtitlePx = 13.5;
constexpr qreal kSubtitleLineHeight = 1.75;
constexpr int kBelow = 22;
} // namespace

PageHeader::PageHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_title(new KitLabel(title, this))
    , m_subtitle(new KitLabel(subtitle, this))
{
    m_title->setPixelSize(kTitlePx);
    m_title->setWeight(kTitleWeight);
    m_title->setLineHeight(kTitleLineHeight);
    m_title->setColor(paletteSlot(&AppPalette::text));
    m_subtitle->setPixelSize(kSubtitlePx);
    m_subtitle->setLineHeight(kSubtitleLineHeight);
    m_subtitle->setColor(paletteSlot(&AppPalette::textMuted));
    m_subtitle->setContentsMargins(0, kTitleGap, 0, 0);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, kBelow);
    row->setSpacing(kBarGap);
    row->addWidget(new AccentBar(kBarMin, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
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
