/*
 * Builds the whole card for one announcement in the constructor and paints an extra accent strip
 * on cards marked as new. The kind is first mapped to a KindLook, whose icon and colours then go
 * to the icon box and the border. Those colours are functions of a palette, and the strip asks for
 * the current palette at each painting, so no fixed colour is stored here.
 */
#include "announcement_card.h"

#include "client/core/persian_format.h"
#include "client/ui/icon_box.h"
#include "client/ui/icon_title_body.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/shown_text.h"
#include "client/ui/status_badge.h"

#include <QPainter>
#include <QPainterPath>

namespace tarovel {

namespace {

namespace st = tokens::announcementCard;

const QString kNewLabel = QStringLiteral("جدید");

// The only parts of the card that depend on the announcement's kind; fill and ink belong to the
// icon box, border to the card itself.
struct KindLook
{
    Icon icon;
    PaletteColor fill;
    PaletteColor ink;
    PaletteColor border;
};

// Gives back a function rather than a finished colour, so the slot is read from whichever palette
// is passed in later. The slot and alpha are captured by value because the function outlives this
// call.
PaletteColor tinted(QColor AppPalette::*slot, qreal alpha)
{
    return [slot, alpha](const AppPalette &p) { return withAlpha(p.*slot, alpha); };
}

// Exact and case-sensitive: "Critical" is shown as information.
KindLook lookOf(const QString &kind)
{
    if (kind == QLatin1String("critical"))
        return {Icon::report, tinted(&AppPalette::danger, st::tileTint), paletteSlot(&AppPalette::danger),
                tinted(&AppPalette::danger, st::criticalBorderTint)};
    if (kind == QLatin1String("warning"))
        return {Icon::warning, tinted(&AppPalette::warning, st::tileTint), paletteSlot(&AppPalette::warning),
                tinted(&AppPalette::warning, st::warningBorderTint)};
    return {Icon::info, paletteSlot(&AppPalette::iconBoxFill), paletteSlot(&AppPalette::iconBoxInk),
            paletteSlot(&AppPalette::divider)};
}

} // namespace

// Whether the card counts as new is the caller's choice through isNew; the announcement's own
// unread flag is not consulted. The same value drives both the badge and the painted strip, so
// they appear together.
AnnouncementCard::AnnouncementCard(const Announcement &announcement, bool isNew, QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_announcement(announcement)
    , m_isNew(isNew)
{
    const KindLook look = lookOf(m_announcement.kind);
    setRadius(kRadius);
    setPadding(st::padding, st::padding);
    setBorderColor(look.border);

    const IconTitleBodyStyle style{
        .iconAlignment = Qt::AlignTop,
        .title = st::title,
        .subtitleGap = st::bodyGap,
        .subtitle = st::body,
        .subtitleLineHeight = st::bodyLineHeight,
    };
    auto *content = new IconTitleBody(style, look.icon, shownLine(m_announcement.title));
    content->iconBox()->setObjectName(QStringLiteral("announcementIcon"));
    content->iconBox()->setFill(look.fill);
    content->iconBox()->setIconColor(look.ink);
    content->titleLabel()->setObjectName(QStringLiteral("announcementTitle"));
    if (m_isNew) {
        auto *badge = new StatusBadge(kNewLabel, Tone::accent);
        badge->setObjectName(QStringLiteral("newBadge"));
        content->setTitleBadge(badge);
    }
    content->setSubtitle(shownBody(m_announcement.body));
    content->subtitleLabel()->setObjectName(QStringLiteral("announcementBody"));

    // Without a date neither the label nor its gap is added, so the card ends after the body.
    if (m_announcement.publishedAt) {
        KitLabel *date = makeKitLabel(formatJalaliDateTime(*m_announcement.publishedAt), st::date, nullptr,
                                      &AppPalette::textFaint);
        date->setObjectName(QStringLiteral("announcementDate"));
        content->addLine(date, st::dateGap);
    }
    setChild(content);
}

void AnnouncementCard::paintEvent(QPaintEvent *event)
{
    // The base class paints first; in the other order its background could cover the strip.
    PanelCard::paintEvent(event);
    if (!m_isNew)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius(), radius());
    // The strip is a plain rectangle, so it is clipped to the card's rounded outline; otherwise
    // its outer corners would stick out past the curve.
    p.setClipPath(shape);
    // The strip lies along the leading edge. On a card 300 wide, a strip width of 4 would give a
    // start of 296 in a right-to-left layout and 0 in a left-to-right one.
    const qreal start = isRightToLeft() ? width() - kStripWidth : 0;
    p.fillRect(QRectF(start, 0, kStripWidth, height()), AppPalette::current().accent);
}

} // namespace tarovel
