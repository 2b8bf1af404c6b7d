#include "announcement_card.h"

#include "client/core/persian_format.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/status_badge.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace tarovel {

namespace {

constexpr int kPadding = 16;
constexpr int kIconSide = 40;
constexpr int kIconGap = 12;
constexpr qreal kTitlePx = 15;
constexpr int kTitleWeight = 800;
constexpr qreal kTitleLineHeight = 1.5;
constexpr int kBadgeGap = 8;
constexpr int kBadgeRunGap = 6;
constexpr int kBodyGap = 8;
constexpr qreal kBodyPx = 14;
constexpr qreal kBodyLineHeight = 1.85;
constexpr int kDateGap = 12;
constexpr qreal kDatePx = 12;

const QString kNewLabel = QStringLiteral("جدید");

struct KindLook
{
    Icon icon;
    PaletteColor fill;
    PaletteColor ink;
    PaletteColor border;
};

PaletteColor tinted(QColor AppPalette::*slot, qreal alpha)
{
    return [slot, alpha](const AppPalette &p) { return withAlpha(p.*slot, alpha); };
}

// Exact and case-sensitive: "Critical" is shown as information.
KindLook lookOf(const QString &kind)
{
    if (kind == QLatin1String("critical"))
        return {Icon::report, tinted(&AppPalette::danger, 0.10), paletteSlot(&AppPalette::danger),
                tinted(&AppPalette::danger, 0.35)};
    if (kind == QLatin1String("warning"))
        return {Icon::warning, tinted(&AppPalette::warning, 0.10), paletteSlot(&AppPalette::warning),
                tinted(&AppPalette::warning, 0.30)};
    return {Icon::info, paletteSlot(&AppPalette::iconBoxFill), paletteSlot(&AppPalette::iconBoxInk),
            paletteSlot(&AppPalette::divider)};
}

// The title followed by the badge on the same line when both fit, else the
// badge on a line of its own below the (possibly wrapped) title.
class TitleRun : public QWidget
{
public:
    TitleRun(KitLabel *title, QWidget *badge)
        : m_title(title)
        , m_badge(badge)
    {
        m_title->setParent(this);
        if (m_badge)
            m_badge->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }

    QSize sizeHint() const override
    {
        int width = m_title->sizeHint().width();
        if (m_badge)
            width += kBadgeGap + m_badge->sizeHint().width();
        return {width, heightForWidth(width)};
    }

    QSize minimumSizeHint() const override
    {
        int width = m_title->minimumSizeHint().width();
        if (m_badge)
            width = std::max(width, m_badge->minimumSizeHint().width());
        return {width, 0};
    }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }

private:
    int arrange(int width, bool apply) const
    {
        const int titleWidth = std::min(m_title->sizeHint().width(), width);
        const int titleHeight = m_title->heightForWidth(titleWidth);
        const auto place = [&](QWidget *w, int x, int y, int wide, int high) {
            if (!apply)
                return;
            w->setGeometry(isRightToLeft() ? width - x - wide : x, y, wide, high);
        };
        if (!m_badge) {
            place(m_title, 0, 0, titleWidth, titleHeight);
            return titleHeight;
        }
        const QSize badge(std::min(m_badge->sizeHint().width(), width), m_badge->sizeHint().height());
        if (titleWidth + kBadgeGap + badge.width() <= width) {
            const int run = std::max(titleHeight, badge.height());
            place(m_title, 0, (run - titleHeight) / 2, titleWidth, titleHeight);
            place(m_badge, titleWidth + kBadgeGap, (run - badge.height()) / 2, badge.width(), badge.height());
            return run;
        }
        place(m_title, 0, 0, titleWidth, titleHeight);
        place(m_badge, 0, titleHeight + kBadgeRunGap, badge.width(), badge.height());
        return titleHeight + kBadgeRunGap + badge.height();
    }

    KitLabel *m_title;
    QWidget *m_badge;
};

} // namespace

AnnouncementCard::AnnouncementCard(const Announcement &announcement, bool isNew, QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_announcement(announcement)
    , m_isNew(isNew)
{
    const KindLook look = lookOf(m_announcement.kind);
    setRadius(kRadius);
    setPadding(kPadding, kPadding);
    setBorderColor(look.border);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *icon = new IconBox(look.icon, kIconSide);
    icon->setObjectName(QStringLiteral("announcementIcon"));
    icon->setFill(look.fill);
    icon->setIconColor(look.ink);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(kIconGap);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    KitLabel *title = makeKitLabel(m_announcement.title, kTitlePx, kTitleWeight, nullptr);
    title->setObjectName(QStringLiteral("announcementTitle"));
    title->setLineHeight(kTitleLineHeight);
    StatusBadge *badge = nullptr;
    if (m_isNew) {
        badge = new StatusBadge(kNewLabel, Tone::accent);
        badge->setObjectName(QStringLiteral("newBadge"));
    }
    column->addWidget(new TitleRun(title, badge));

    column->addSpacing(kBodyGap);
    KitLabel *body = makeKitLabel(m_announcement.body, kBodyPx, 400, nullptr, &AppPalette::textMuted);
    body->setObjectName(QStringLiteral("announcementBody"));
    body->setLineHeight(kBodyLineHeight);
    column->addWidget(body);

    if (m_announcement.publishedAt) {
        column->addSpacing(kDateGap);
        KitLabel *date = makeKitLabel(formatJalaliDateTime(*m_announcement.publishedAt), kDatePx, 400, nullptr,
                                      &AppPalette::textFaint);
        date->setObjectName(QStringLiteral("announcementDate"));
        column->addWidget(date);
    }
    row->addLayout(column, 1);
    setChild(content);
}

void AnnouncementCard::paintEvent(QPaintEvent *event)
{
    PanelCard::paintEvent(event);
    if (!m_isNew)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius(), radius());
    p.setClipPath(shape);
    const qreal start = isRightToLeft() ? width() - kStripWidth : 0;
    p.fillRect(QRectF(start, 0, kStripWidth, height()), AppPalette::current().accent);
}

} // namespace tarovel
