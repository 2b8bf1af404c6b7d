/*
 * Shows the account page from what the AuthController holds: a spinner while there is no profile,
 * otherwise a brand card, three detail rows and two purchase figures. The constructor builds both
 * views once and puts them in a stacked layout, then refresh runs once directly and again on each
 * changed signal. buildBody leaves the value texts empty and stores pointers to their labels;
 * refresh writes through those pointers, so the body must exist before the first refresh.
 */
#include "account_page.h"

#include "client/core/auth_controller.h"
#include "client/core/persian_format.h"
#include "client/core/user_profile.h"
#include "client/ui/divider_line.h"
#include "client/ui/fit_label.h"
#include "client/ui/icon_box.h"
#include "client/ui/icon_title_body.h"
#include "client/ui/info_row.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/panel_card.h"
#include "client/ui/shown_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace brandCard = tokens::accountBrandCard;

namespace page = tokens::accountPage;
namespace tile = tokens::statTile;

// Stands in for a phone or contact id that the profile does not have.
const QString kMissing = QStringLiteral("—");

// One purchase figure: label over value, the value shrinking to stay on one line.
class StatTile : public PanelCard
{
public:
    StatTile(Icon icon, const QString &label, QWidget *parent = nullptr)
        : PanelCard(CardVariant::normal, parent)
        , m_value(new FitLabel)
    {
        setPadding(tile::padding, tile::padding);
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);

        // Centred as a block, so a tile made taller by its neighbour keeps its
        // label and value together.
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addStretch(1);
        texts->addWidget(makeKitLabel(label, tile::label, content, &AppPalette::textMuted));
        texts->addSpacing(tile::valueGap);
        // The label was made in the initialiser list, before content existed, so it gets its
        // parent only here.
        m_value->setParent(content);
        m_value->setPixelSize(tile::value.px);
        m_value->setWeight(tile::value.weight);
        m_value->setColor(paletteSlot(&AppPalette::text));
        texts->addWidget(m_value);
        texts->addStretch(1);
        // The texts take all the width the icon and its gap leave over, and that is the room the
        // value has before it must shrink.
        row->addLayout(texts, 1);
        row->addSpacing(tile::iconGap);
        row->addWidget(new IconBox(icon, tile::iconSide, content), 0, Qt::AlignVCenter);
        setChild(content);

        // Both tiles take the same share of the row whatever their texts need.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // The page keeps this pointer and writes the figure through it on every refresh; the tile
    // still owns the label.
    FitLabel *value() const { return m_value; }

private:
    FitLabel *m_value;
};

} // namespace

AccountPage::AccountPage(AuthController &auth, QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_stack(new QStackedLayout(this))
    , m_spinner(new LoadingSpinner)
{
    // The order of the two addWidget calls fixes the stack indexes that refresh uses: 0 is the
    // spinner view, 1 the body. A view inserted before either of them would shift those numbers.
    auto *waiting = new QWidget;
    auto *centre = new QVBoxLayout(waiting);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(waiting);
    m_body = buildBody();
    m_stack->addWidget(m_body);

    // The signal only tells of later changes, so refresh is also called once by hand for a profile
    // that is already there.
    connect(&m_auth, &AuthController::changed, this, &AccountPage::refresh);
    refresh();
}

AccountPage::~AccountPage() = default;

// Returns the body without a parent; the stacked layout adopts it when the constructor adds it.
PageBody *AccountPage::buildBody()
{
    auto *body = new PageBody(PageBody::kNarrow);
    body->addChild(new PageHeader(QStringLiteral("حساب کاربری"), QStringLiteral("اطلاعات حساب و خلاصهٔ خریدهای شما.")));

    auto *brand = new PanelCard(CardVariant::brand);
    brand->setPadding(brandCard::padding, brandCard::padding);
    const IconTitleBodyStyle style{
        .iconSide = brandCard::avatarSide,
        .iconRadius = brandCard::avatarRadius,
        .iconGlyph = brandCard::avatarGlyph,
        .iconGap = brandCard::avatarGap,
        // The two lines share the avatar's height rather than sitting centred together.
        .textAlignment = {},
        .title = brandCard::name,
        .titleColor = fixedColor(Qt::white),
        .subtitle = brandCard::since,
        .subtitleColor = fixedColor(withAlpha(Qt::white, brandCard::sinceAlpha)),
    };
    auto *headline = new IconTitleBody(style, Icon::person, QString());
    headline->iconBox()->setFill(fixedColor(withAlpha(Qt::white, brandCard::avatarFillAlpha)));
    headline->iconBox()->setIconColor(fixedColor(Qt::white));
    headline->setSubtitle(QString());
    m_name = headline->titleLabel();
    m_name->setObjectName(QStringLiteral("accountName"));
    m_since = headline->subtitleLabel();
    m_since->setObjectName(QStringLiteral("accountSince"));
    brand->setChild(headline);
    body->addChild(brand);
    body->addSpacing(page::sectionGap);

    auto *details = new PanelCard(CardVariant::normal);
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_phone = new InfoRow(Icon::smartphone, QStringLiteral("شماره موبایل"), {}, true, rows);
    m_phone->setObjectName(QStringLiteral("phoneRow"));
    // Icon and label are provisional here: refresh sets both from the profile's contact type.
    m_messenger = new InfoRow(Icon::telegram, QString(), {}, true, rows);
    m_messenger->setObjectName(QStringLiteral("messengerRow"));
    m_joined = new InfoRow(Icon::calendarToday, QStringLiteral("تاریخ عضویت"), {}, false, rows);
    m_joined->setObjectName(QStringLiteral("joinedRow"));
    column->addWidget(m_phone);
    column->addWidget(new DividerLine(rows));
    column->addWidget(m_messenger);
    column->addWidget(new DividerLine(rows));
    column->addWidget(m_joined);
    details->setChild(rows);
    body->addChild(details);
    body->addSpacing(page::sectionGap);

    // The tiles stand in the page's column itself, not in a row widget of
    // their own: a row as high as the tiles would cut their shadows off.
    auto *tileRow = new QHBoxLayout;
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(page::tileGap);
    auto *count = new StatTile(Icon::shoppingCart, QStringLiteral("تعداد خرید"));
    auto *spent = new StatTile(Icon::payments, QStringLiteral("مجموع خرید"));
    m_purchaseCount = count->value();
    m_purchaseCount->setObjectName(QStringLiteral("purchaseCountValue"));
    m_totalSpent = spent->value();
    m_totalSpent->setObjectName(QStringLiteral("totalSpentValue"));
    // Equal stretch and the tiles' Ignored width policy together give equal halves: in a row 410
    // px wide with a gap of 10, each tile gets 200, however long its number is.
    tileRow->addWidget(count, 1);
    tileRow->addWidget(spent, 1);
    // The tiles were created without a parent; adding their layout to the column hands them to the
    // widget that the column lays out.
    body->column()->addLayout(tileRow);
    return body;
}

void AccountPage::refresh()
{
    // A reference into the controller, used only within this call and not kept, so a later change
    // of the profile cannot leave the page with a stale one.
    const std::optional<UserProfile> &profile = m_auth.profile();
    // Without a profile the body keeps its old texts but is hidden. They are overwritten before
    // index 1 is shown again, because the switch to the body is the last step below.
    if (!profile) {
        m_stack->setCurrentIndex(0);
        return;
    }
    m_name->setText(shownLine(profile->shownName()));
    const QString joined = formatJalaliDate(profile->createdAt);
    m_since->setText(QStringLiteral("عضو از ") + joined);

    // Only an absent phone becomes the dash; a phone that is present but empty is passed on as it
    // is. The contact id below follows the same rule.
    m_phone->setValue(shownLine(profile->phone.value_or(kMissing)));
    // An exact, case-sensitive match: every other contact type, an empty one included, is shown as
    // Telegram.
    const bool bale = profile->contactType == QStringLiteral("bale");
    m_messenger->setIcon(bale ? Icon::chat : Icon::telegram);
    m_messenger->setLabel(bale ? QStringLiteral("بله") : QStringLiteral("تلگرام"));
    m_messenger->setValue(shownLine(profile->contactId.value_or(kMissing)));
    m_joined->setValue(joined);

    m_purchaseCount->setText(formatPersianNumber(profile->purchaseCount));
    m_totalSpent->setText(formatToman(profile->totalSpent));
    m_stack->setCurrentIndex(1);
}

} // namespace tarovel
