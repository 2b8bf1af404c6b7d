#include "notice_box.h"

#include "icon_glyph.h"
#include "kit_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::noticeBox;
const QColor kAccentFillLight(0xF5, 0xF1, 0xFF);
const QColor kAccentFillDark(0x86, 0x5C, 0xFF, 38); // 15 %

Icon markFor(Tone tone)
{
    switch (tone) {
    case Tone::danger: return Icon::error;
    case Tone::warning: return Icon::warning;
    case Tone::success: return Icon::checkCircle;
    default: return Icon::info;
    }
}

bool usesAccentLook(Tone tone)
{
    // An info notice wears the accent colours, not the info blue.
    return tone == Tone::accent || tone == Tone::info;
}
} // namespace

NoticeBox::NoticeBox(Tone tone, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_mark(new IconGlyph(markFor(tone), st::markPx, {}, this))
    , m_title(new KitLabel({}, this))
    , m_body(new KitLabel(text, this))
{
    const PaletteColor ink = [this](const AppPalette &) { return textColor(); };
    m_mark->setColor(ink);
    m_title->setColor(ink);
    m_body->setColor(ink);
    m_title->setTextStyle(st::title);
    m_title->setLineHeight(st::lineHeight);
    m_title->setContentsMargins(0, 0, 0, st::titleGap);
    m_title->hide();
    m_body->setTextStyle(st::body);
    m_body->setLineHeight(st::lineHeight);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(st::padH, st::padV, st::padH, st::padV);
    row->setSpacing(st::markGap);
    auto *markColumn = new QVBoxLayout;
    markColumn->setContentsMargins(0, st::markTop, 0, 0);
    markColumn->addWidget(m_mark);
    // Aligned rather than pushed up by a stretch: a stretch would make the box grow vertically.
    row->addLayout(markColumn);
    row->setAlignment(markColumn, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_title);
    texts->addWidget(m_body);
    row->addLayout(texts, 1);
}

void NoticeBox::setTone(Tone tone)
{
    m_tone = tone;
    m_mark->setIcon(markFor(tone));
    update();
}

void NoticeBox::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

void NoticeBox::setText(const QString &text, const QString &bold, const QString &tail)
{
    m_body->setText(text + bold + tail);
    if (!bold.isEmpty())
        m_body->setWeightRuns({{{int(text.size()), int(bold.size())}, st::boldWeight}});
}

QString NoticeBox::paragraph() const
{
    return m_body->text();
}

QColor NoticeBox::textColor() const
{
    const AppPalette &p = AppPalette::current();
    return usesAccentLook(m_tone) ? p.accentDeep : toneColor(m_tone);
}

QColor NoticeBox::fillColor() const
{
    if (usesAccentLook(m_tone))
        return AppPalette::current().isDark ? kAccentFillDark : kAccentFillLight;
    return withAlpha(textColor(), tokens::toneFill::alpha);
}

void NoticeBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    p.drawRoundedRect(QRectF(rect()), st::cornerRadius, st::cornerRadius);
}

} // namespace tarovel
