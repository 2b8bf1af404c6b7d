/*
 * Builds a soft card that stacks a gradient tile, a title, a text and a full-width button, and
 * words it for a first or a further purchase. The title and text labels start empty, and
 * setHasSubscriptions fills both together so that they cannot disagree; the constructor calls it
 * with false to give the card its first wording. The callback passed in goes to the button, not to
 * the card.
 */
#include "buy_subscription_card.h"

#include "card_content.h"

#include "client/ui/icon_glyph.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/panel_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::subscriptions::buyCard;

const QString kTitleFirst = QStringLiteral("خرید اشتراک");
const QString kTitleMore = QStringLiteral("خرید اشتراک جدید");
const QString kTextFirst = QStringLiteral(
    "هنوز اشتراک فعالی ندارید. سرویس هوش مصنوعی موردنظرتان را از بخش محصولات انتخاب کنید؛ پس از پرداخت، "
    "اشتراک همین\u200cجا نمایش داده می\u200cشود.");
const QString kTextMore = QStringLiteral(
    "سرویس\u200cها و پلن\u200cهای دیگر را ببینید و اشتراک تازه بخرید؛ هر اشتراک روی اکانت جداگانه\u200cی خودش "
    "فعال می\u200cشود.");
const QString kButton = QStringLiteral("مشاهده\u200cی محصولات");

// A square in the brand gradient with a white icon.
class BrandTile : public QWidget
{
public:
    BrandTile()
    {
        // The fixed side keeps the tile square whatever width the column offers.
        setFixedSize(st::iconSide, st::iconSide);
        auto *centre = new QHBoxLayout(this);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(new IconGlyph(Icon::add, st::iconPx, fixedColor(Qt::white)), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF box = rect();
        // The gradient is fitted to the tile's own rectangle at paint time.
        p.setBrush(AppPalette::brandGradient().across(box));
        p.drawRoundedRect(box, st::iconRadius, st::iconRadius);
    }
};

} // namespace

BuySubscriptionCard::BuySubscriptionCard(std::function<void()> onOpenProducts, QWidget *parent)
    : PanelCard(CardVariant::soft, parent)
    , m_title(makeKitLabel(QString(), st::title, nullptr))
    , m_text(makeKitLabel(QString(), st::text, nullptr, &AppPalette::textMuted))
    , m_button(new PanelButton(kButton, PanelButtonVariant::primary))
{
    setRadius(st::cornerRadius);
    // This call replaces the card's padding and content, so it has to come before widgets are
    // added to the column it returns.
    QVBoxLayout *column = setPaddedContent(*this, st::padding);
    // AlignLeading follows the layout direction: in a right-to-left layout the tile sits at the
    // right.
    column->addWidget(new BrandTile, 0, Qt::AlignLeading);
    column->addSpacing(st::titleGap);
    m_title->setObjectName(QStringLiteral("buyTitle"));
    column->addWidget(m_title);
    column->addSpacing(st::textGap);
    m_text->setObjectName(QStringLiteral("buyText"));
    m_text->setLineHeight(st::textLineHeight);
    column->addWidget(m_text);
    column->addSpacing(st::buttonGap);
    m_button->setObjectName(QStringLiteral("openProductsButton"));
    m_button->setIcon(Icon::storefront);
    m_button->setExpand(true);
    m_button->setAction(std::move(onOpenProducts));
    column->addWidget(m_button);
    setHasSubscriptions(false);
    // On the dark page the soft gradient lies close to the background; the
    // divider line keeps the tile's edge there.
    setBorderColor([](const AppPalette &p) { return p.isDark ? p.divider : QColor(Qt::transparent); });
}

// May be called again whenever the answer changes: it replaces both texts and keeps no flag, so
// title() and text() report what is on show.
void BuySubscriptionCard::setHasSubscriptions(bool has)
{
    m_title->setText(has ? kTitleMore : kTitleFirst);
    m_text->setText(has ? kTextMore : kTextFirst);
}

QString BuySubscriptionCard::title() const
{
    return m_title->text();
}

QString BuySubscriptionCard::text() const
{
    return m_text->text();
}

} // namespace tarovel
