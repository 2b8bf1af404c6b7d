/*
 * Lays an icon, a title, a status line, a busy ring and a switch into one row, and keeps pointers
 * to the parts that change later. All state-dependent looks are set in setState, which the
 * constructor also uses for the first look. A switch request is only passed on as the card's own
 * signal; nothing here changes the state in response, so the owner has to call setState with the
 * outcome.
 */
#include "client/proxy/proxy_status_card.h"

#include "client/ui/icon_box.h"
#include "client/ui/icon_title_body.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/panel_switch.h"
#include "client/ui/shown_text.h"

namespace tarovel {

namespace {
namespace st = tokens::proxyStatusCard;

// A long server name wraps once, then is cut.
constexpr int kStatusLines = 2;

const QString kTitle = QStringLiteral("اتصال با پروکسی");
const QString kBusyText = QStringLiteral("در حال وصل شدن…");
const QString kOffText = QStringLiteral("خاموش — اتصالِ مستقیم");
// The trailing space separates this head from the server label that setState appends.
const QString kOnHead = QStringLiteral("وصل از راهِ ");
// The escape is a zero-width non-joiner: it keeps the letters on both sides from joining without
// showing a space, and would be invisible if typed raw.
const QString kUnnamedServer = QStringLiteral("سرورِ انتخاب\u200cشده");
} // namespace

ProxyStatusCard::ProxyStatusCard(QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_ring(new LoadingSpinner)
    , m_switch(new PanelSwitch)
{
    setPadding(QMargins(st::padH, st::padV, st::padH, st::padV));
    const IconTitleBodyStyle style{
        .iconSide = st::iconSide,
        .iconGap = st::iconGap,
        .title = st::title,
        .subtitleGap = st::statusGap,
        .subtitle = {st::statusPx, st::offWeight},
        .subtitleLines = kStatusLines,
    };
    auto *body = new IconTitleBody(style, Icon::vpnKeyOff, kTitle);
    m_icon = body->iconBox();
    m_icon->setObjectName(QStringLiteral("statusIcon"));
    body->setSubtitle(kOffText);
    m_status = body->subtitleLabel();
    m_status->setObjectName(QStringLiteral("statusLine"));

    m_ring->setDiameter(st::ringDiameter);
    m_ring->setStrokeWidth(st::ringStroke);
    body->addTrailing(m_ring, st::ringGap);
    m_switch->setObjectName(QStringLiteral("proxySwitch"));
    m_switch->setAccessibleName(kTitle);
    body->addTrailing(m_switch, st::switchGap);
    setChild(body);

    connect(m_switch, &PanelSwitch::switchRequested, this, &ProxyStatusCard::switchRequested);
    // Has to come last, since setState uses m_icon and m_status, which are assigned only above.
    // The card starts as off, with the ring hidden and the switch disabled until the owner reports
    // a state.
    setState(false, false, std::nullopt, false);
}

// The two flags are independent: busy decides the ring and takes precedence in the status line,
// while the card's colours, the icon and the switch position follow connected alone. With both
// true, the busy text stands on an accent-bordered card whose switch is on.
void ProxyStatusCard::setState(bool connected, bool busy, const std::optional<QString> &proxyLabel,
                               bool switchEnabled)
{
    setVariant(connected ? CardVariant::soft : CardVariant::normal);
    setBorderColor(connected ? paletteSlot(&AppPalette::accent) : PaletteColor());

    m_icon->setIcon(connected ? Icon::vpnKey : Icon::vpnKeyOff);
    m_icon->setFill(connected ? PaletteColor() : paletteSlot(&AppPalette::surfaceMuted));
    m_icon->setIconColor(connected ? PaletteColor() : paletteSlot(&AppPalette::textMuted));
    m_icon->update();

    if (busy) {
        m_status->setText(kBusyText);
        m_status->setWeight(st::busyWeight);
        m_status->setColor(paletteSlot(&AppPalette::textMuted));
    } else if (!connected) {
        m_status->setText(kOffText);
        m_status->setWeight(st::offWeight);
        m_status->setColor(paletteSlot(&AppPalette::textMuted));
    } else {
        // A missing label and an empty one both give kUnnamedServer; the test looks at the raw
        // label, before shownLine.
        const QString label = proxyLabel && !proxyLabel->isEmpty() ? shownLine(*proxyLabel) : kUnnamedServer;
        m_status->setText(kOnHead + label);
        m_status->setWeight(st::onWeight);
        m_status->setColor(paletteSlot(&AppPalette::accent));
    }
    m_ring->setVisible(busy);

    m_switch->setOn(connected);
    m_switch->setEnabled(switchEnabled);
}

QString ProxyStatusCard::statusText() const
{
    return m_status->text();
}

} // namespace tarovel
