/*
 * Builds a pressable gradient card whose row holds an icon, a stretching title and a short call on
 * a pill. The two labels are made in the initializer list and placed by the constructor, after
 * which the widget tree owns them and the getters only read their text back. The tap callback goes
 * to the card itself, and the inner widgets let mouse events through so that a press on them
 * reaches it.
 */
#include "brand_banner.h"

#include "client/ui/icon_glyph.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tarovel {

namespace {

namespace st = tokens::subscriptions::banner;

// The darkest stop of the brand gradient, so the pill reads as part of it.
QColor pillInk()
{
    // The gradient must have at least one stop: constFirst may not be called on an empty list.
    return AppPalette::brandGradient().stops.constFirst().second;
}

// The white pill at the end of the banner.
class Pill : public QWidget
{
public:
    explicit Pill(KitLabel *label)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(st::pillPadH, st::pillPadV, st::pillPadH, st::pillPadV);
        row->addWidget(label);
        // Maximum holds the pill to the width its label wants, so the spare room goes to the
        // title.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        QPainterPath shape;
        // Half the height as the radius makes the ends half circles: a pill 24 high gets corners
        // of 12.
        shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
        p.fillPath(shape, Qt::white);
    }
};

} // namespace

BrandBanner::BrandBanner(Icon icon, const QString &title, const QString &pill, std::function<void()> onTap,
                         QWidget *parent)
    : PanelCard(CardVariant::brand, parent)
    , m_title(makeKitLabel(title, st::title, nullptr, fixedColor(Qt::white)))
    , m_pill(makeKitLabel(pill, st::pill, nullptr, [](const AppPalette &) { return pillInk(); }))
{
    setPadding(st::padH, st::padV);
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new IconGlyph(icon, st::iconPx, fixedColor(Qt::white)), 0, Qt::AlignVCenter);
    row->addSpacing(st::iconGap);
    m_title->setObjectName(QStringLiteral("bannerTitle"));
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addSpacing(st::pillGap);
    m_pill->setObjectName(QStringLiteral("bannerPill"));
    m_pill->setMaxLines(1);
    row->addWidget(new Pill(m_pill), 0, Qt::AlignVCenter);
    setChild(content);
    setAccessibleName(title);
    setAction(std::move(onTap));
}

QString BrandBanner::title() const
{
    return m_title->text();
}

QString BrandBanner::pill() const
{
    return m_pill->text();
}

} // namespace tarovel
