#include "client/proxy/proxy_status_card.h"

#include "client/proxy/proxy_switch.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/make_kit_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {
constexpr int kIconSide = 48;
constexpr int kIconGap = 14;
constexpr int kRingGap = 10;
constexpr int kRingDiameter = 18;
constexpr qreal kRingStroke = 2;
constexpr int kSwitchGap = 12;
constexpr int kPadH = 18;
constexpr int kPadV = 16;
constexpr qreal kTitlePx = 15;
constexpr int kTitleWeight = 800;
constexpr qreal kStatusPx = 13;
constexpr int kBusyWeight = 500;
constexpr int kOffWeight = 400;
constexpr int kOnWeight = 800;

const QString kTitle = QStringLiteral("اتصال با پروکسی");
const QString kBusyText = QStringLiteral("در حال وصل شدن…");
const QString kOffText = QStringLiteral("خاموش — اتصالِ مستقیم");
const QString kOnHead = QStringLiteral("وصل از راهِ ");
const QString kUnnamedServer = QStringLiteral("سرورِ انتخاب\u200cشده");
} // namespace

ProxyStatusCard::ProxyStatusCard(QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_icon(new IconBox(Icon::vpnKeyOff, kIconSide))
    , m_ring(new LoadingSpinner)
    , m_switch(new ProxySwitch)
{
    setPadding(QMargins(kPadH, kPadV, kPadH, kPadV));
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_icon->setObjectName(QStringLiteral("statusIcon"));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(kIconGap);

    auto *column = new QWidget(body);
    auto *texts = new QVBoxLayout(column);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(makeKitLabel(kTitle, kTitlePx, kTitleWeight, column));
    m_status = makeKitLabel(kOffText, kStatusPx, kOffWeight, column, &AppPalette::textMuted);
    m_status->setObjectName(QStringLiteral("statusLine"));
    texts->addWidget(m_status);
    row->addWidget(column, 1, Qt::AlignVCenter);

    m_ring->setDiameter(kRingDiameter);
    m_ring->setStrokeWidth(kRingStroke);
    row->addSpacing(kRingGap);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    row->addSpacing(kSwitchGap);
    m_switch->setObjectName(QStringLiteral("proxySwitch"));
    m_switch->setAccessibleName(kTitle);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    setChild(body);

    connect(m_switch, &ProxySwitch::switchRequested, this, &ProxyStatusCard::switchRequested);
    setState(false, false, std::nullopt, false);
}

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
        m_status->setWeight(kBusyWeight);
        m_status->setColor(paletteSlot(&AppPalette::textMuted));
    } else if (!connected) {
        m_status->setText(kOffText);
        m_status->setWeight(kOffWeight);
        m_status->setColor(paletteSlot(&AppPalette::textMuted));
    } else {
        const QString label = proxyLabel && !proxyLabel->isEmpty() ? *proxyLabel : kUnnamedServer;
        m_status->setText(kOnHead + label);
        m_status->setWeight(kOnWeight);
        m_status->setColor(paletteSlot(&AppPalette::accent));
    }
    m_status->setMaxLines(2);
    m_ring->setVisible(busy);

    m_switch->setOn(connected);
    m_switch->setEnabled(switchEnabled);
}

QString ProxyStatusCard::statusText() const
{
    return m_status->text();
}

} // namespace tarovel
