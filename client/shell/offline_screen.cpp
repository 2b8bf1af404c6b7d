#include "offline_screen.h"

#include "client/core/auth_controller.h"
#include "client/core/start_detached.h"
#include "client/ui/app_logo.h"
#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/panel_button.h"
#include "client/ui/window_layers.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcOffline, "tarovel.shell.offline")

namespace tarovel {

namespace {

namespace st = tokens::offline;
constexpr qreal kIconFillAlpha = 0.10;
const QString kNetworkTitle = QStringLiteral("اتصال به اینترنت برقرار نیست");
const QString kNetworkText =
    QStringLiteral("اتصال اینترنتت را بررسی کن. اگر VPN روشن است آن را خاموش کن و دوباره تلاش کن.");

} // namespace

OfflineScreen::OfflineScreen(RetryFn onRetry, bool checking, QWidget *parent)
    : QWidget(parent)
    , m_onRetry(std::move(onRetry))
{
    auto *logo = new AppLogo(st::logoSize, this);

    auto *icon = new IconBox(Icon::wifiOff, st::iconBoxSize, this);
    icon->setFill([](const AppPalette &p) { return withAlpha(p.danger, kIconFillAlpha); });
    icon->setIconColor(paletteSlot(&AppPalette::danger));

    m_title = makeKitLabel(kNetworkTitle, st::title, this);
    m_title->setObjectName(QStringLiteral("offlineTitle"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The gap belongs to the title, so without one the text stands where the title did.
    m_titleRow = new QVBoxLayout;
    m_titleRow->setContentsMargins(0, 0, 0, st::titleGap);
    m_titleRow->addWidget(m_title);

    m_body = makeKitLabel(kNetworkText, st::body, this, &AppPalette::textMuted);
    m_body->setObjectName(QStringLiteral("offlineText"));
    m_body->setLineHeight(st::bodyLineHeight);
    m_body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_button = new PanelButton(retryText, PanelButtonVariant::primary, PanelButtonSize::md, this);
    m_button->setObjectName(QStringLiteral("retryButton"));
    m_button->setIcon(Icon::refresh);
    m_button->setExpand(true);
    m_button->setFixedWidth(st::buttonWidth);
    m_button->setAction([this] { startDetached(retry(), lcOffline, "the retry"); });

    // The safe area keeps the title bar's strip free; the column centres in the rest.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(st::padding, WindowLayers::kTitleBarHeight + st::padding, st::padding, st::padding);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(st::logoGap);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(st::iconGap);
    column->addLayout(m_titleRow);
    column->addWidget(m_body);
    column->addSpacing(st::bodyGap);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);

    setChecking(checking);
}

OfflineScreen::~OfflineScreen() = default;

void OfflineScreen::setReason(OfflineReason reason)
{
    // Saying the network is down, or that a VPN is on, would send the user the wrong way.
    const bool store = reason == OfflineReason::secureStore;
    m_title->setVisible(!store);
    m_titleRow->setContentsMargins(0, 0, 0, store ? 0 : st::titleGap);
    m_body->setText(store ? secureStoreText : kNetworkText);
}

void OfflineScreen::setChecking(bool checking)
{
    m_checking = checking;
    m_button->setLabel(checking ? checkingText : retryText);
    // The busy look also takes presses away.
    m_button->setLoading(checking);
}

QCoro::Task<> OfflineScreen::retry()
{
    if (m_checking || m_retrying || !m_onRetry)
        co_return;
    QPointer self(this);
    m_retrying = true;
    // A copy: the screen is usually replaced while the check runs.
    const RetryFn onRetry = m_onRetry;
    try {
        co_await onRetry();
    } catch (const std::exception &e) {
        // The outcome reaches the screen through the controller's state.
        qCWarning(lcOffline) << "retry failed:" << e.what();
    } catch (...) {
        qCWarning(lcOffline) << "retry failed";
    }
    if (self)
        m_retrying = false;
}

void OfflineScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppPalette::current().background);
}

} // namespace tarovel
