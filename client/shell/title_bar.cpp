/*
 * Builds the window's title bar by hand, without a layout: caption and tool buttons on the left,
 * the workspace switch, the title and logo on the right, over a drag area and under a resize
 * strip. Changes in the chrome, the workspace, the theme or the width lead to refresh(), which
 * reads the whole state again, updates the buttons, has relayout() place them and then sets their
 * visibility. Clicks go the other way, as messages through m_chrome or as callbacks from its
 * TitleBarActions. An application-wide filter also reports presses in the window.
 */
#include "client/shell/title_bar.h"

#include "client/shell/caption_button.h"
#include "client/shell/notification_bell.h"
#include "client/shell/switch_segment.h"
#include "client/shell/top_resize_strip.h"
#include "client/shell/window_chrome.h"
#include "client/shell/window_drag_area.h"
#include "client/shell/workspace_switch.h"
#include "client/core/start_detached.h"
#include "client/ui/app_logo.h"
#include "client/ui/app_palette.h"
#include "client/ui/icons.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/theme_controller.h"
#include "client/workspace/workspace_controller.h"

#include "engine/channels.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QWindow>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcTitleBar, "tarovel.shell.chrome")

namespace window = engine::channels::window;

namespace st = tokens::titleBar;

constexpr QSize kDividerSize(tokens::shellDivider::thickness, st::dividerHeight);

// The resize strip starts right of the three caption buttons.
constexpr int kResizeStripStart = 3 * st::captionWidth;

constexpr auto kProxyOffIcon = Icon::vpnKeyOff;

const QString kCloseLabel = QStringLiteral("بستن");
const QString kMaximizeLabel = QStringLiteral("تمام\u200cصفحه");
const QString kRestoreLabel = QStringLiteral("اندازهٔ قبلی");
const QString kMinimizeLabel = QStringLiteral("کوچک کردن");
const QString kDarkThemeLabel = QStringLiteral("حالت تیره");
const QString kLightThemeLabel = QStringLiteral("حالت روشن");
const QString kAnnouncementsLabel = QStringLiteral("اطلاعیه\u200cها");
const QString kProxyLabel = QStringLiteral("اتصال با پروکسی");
const QString kProxyOnLabel = QStringLiteral("اتصال با پروکسی: روشن");

QString announcementsLabel(int unread)
{
    if (unread < 1)
        return kAnnouncementsLabel;
    // The count stays in ASCII digits: it is read out, not shown.
    return QStringLiteral("اطلاعیه\u200cها (") + QString::number(unread) + QStringLiteral(" خوانده\u200cنشده)");
}

} // namespace

// The chrome, workspace and theme are kept by reference and have to outlive the bar.
TitleBar::TitleBar(WindowChrome &chrome, WorkspaceController &workspace, ThemeController &theme, QWidget *parent)
    : QWidget(parent),
      m_chrome(chrome),
      m_workspace(workspace),
      m_themeController(theme),
      m_dragArea(new WindowDragArea(this)),
      m_close(new CaptionButton(Icon::close, st::closeGlyph, kCloseLabel, st::captionWidth, this)),
      m_maximize(new CaptionButton(Icon::cropSquare, st::maximizeGlyph, kMaximizeLabel, st::captionWidth, this)),
      m_minimize(new CaptionButton(Icon::remove, st::minimizeGlyph, kMinimizeLabel, st::captionWidth, this)),
      m_theme(new CaptionButton(Icon::darkMode, st::toolGlyph, kDarkThemeLabel, st::toolWidth, this)),
      m_announcements(new CaptionButton(Icon::notifications, st::toolGlyph, kAnnouncementsLabel, st::toolWidth, this)),
      m_bell(new NotificationBell),
      m_proxy(new CaptionButton(kProxyOffIcon, st::toolGlyph, kProxyLabel, st::toolWidth, this)),
      m_switch(new WorkspaceSwitch(this)),
      m_title(makeKitLabel(QStringLiteral("تارول"), st::title, this)),
      m_logo(new AppLogo(st::logoSize, this)),
      m_resizeStrip(new TopResizeStrip(this))
{
    // Children inherit this direction, so the title sets its own right-to-left one.
    setLayoutDirection(Qt::LeftToRight);
    setFixedHeight(kHeight);

    m_close->setClose(true);
    m_announcements->setContent(m_bell);

    m_title->setMaxLines(1);
    m_title->setLayoutDirection(Qt::RightToLeft);
    // The title and logo let presses through to the drag area.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);

    // relayout() stretches the drag area over the whole bar, so it has to lie beneath the buttons
    // to leave them their clicks. The resize strip overlaps the top edge of the tool buttons and
    // has to lie above them.
    m_dragArea->lower();
    m_resizeStrip->raise();

    connect(m_close, &QAbstractButton::clicked, this, [this] { m_chrome.send(window::kClose); });
    connect(m_maximize, &QAbstractButton::clicked, this, [this] { m_chrome.toggleMaximize(); });
    connect(m_minimize, &QAbstractButton::clicked, this, [this] { m_chrome.send(window::kMinimize); });
    connect(m_theme, &QAbstractButton::clicked, this,
            [this] { startDetached(m_themeController.toggle(), lcTitleBar, "switching the theme"); });

    // The shell's callbacks are read when tapped, so a later publication
    // with new callbacks but the same look still takes effect.
    const auto runAction = [this](std::function<void()> TitleBarActions::*member) {
        return [this, member] {
            const std::optional<TitleBarActions> &actions = m_chrome.titleBarActions();
            // Without published actions, or with this callback left empty, the tap does nothing;
            // calling an empty std::function would throw.
            if (!actions || !((*actions).*member))
                return;
            // A copy, because the callback may publish new actions and so destroy the
            // std::function it is running from.
            const std::function<void()> action = (*actions).*member;
            action();
        };
    };
    connect(m_announcements, &QAbstractButton::clicked, this, runAction(&TitleBarActions::openAnnouncements));
    connect(m_proxy, &QAbstractButton::clicked, this, runAction(&TitleBarActions::openProxy));
    connect(m_switch, &WorkspaceSwitch::panelTapped, this, runAction(&TitleBarActions::backToPanel));
    connect(m_switch, &WorkspaceSwitch::servicesTapped, this, runAction(&TitleBarActions::showWorkspace));

    connect(m_dragArea, &WindowDragArea::dragStarted, this, [this] { m_chrome.send(window::kDrag); });
    connect(m_dragArea, &WindowDragArea::doubleClicked, this, [this] { m_chrome.toggleMaximize(); });
    connect(m_resizeStrip, &TopResizeStrip::resizeStarted, this, [this] { m_chrome.send(window::kResizeTop); });

    connect(&m_chrome, &WindowChrome::titleBarTickChanged, this, &TitleBar::refresh);
    connect(&m_chrome, &WindowChrome::hostMaximizedChanged, this, &TitleBar::setMaximized);
    connect(&m_workspace, &WorkspaceController::changed, this, &TitleBar::refresh);
    connect(&m_themeController, &ThemeController::changed, this, &TitleBar::refresh);

    // Every press in the window, seen where the window receives it and
    // before any widget does, so each press is reported once and still
    // reaches its target.
    qApp->installEventFilter(this);

    // The signals above report later changes, so the first state is read here, once the children
    // exist.
    refresh();
}

TitleBar::~TitleBar() = default;

QSize TitleBar::sizeHint() const
{
    return {QWidget::sizeHint().width(), kHeight};
}

void TitleBar::setMaximized(bool maximized)
{
    if (maximized == m_maximized)
        return;
    m_maximized = maximized;
    refresh();
}

void TitleBar::refresh()
{
    const std::optional<TitleBarActions> &actions = m_chrome.titleBarActions();
    const int w = width();

    // Glyph and label name what a click will do: a maximized window offers to restore.
    if (m_maximized) {
        m_maximize->setGlyph(Icon::filterNone, st::restoreGlyph);
        m_maximize->setLabel(kRestoreLabel);
    } else {
        m_maximize->setGlyph(Icon::cropSquare, st::maximizeGlyph);
        m_maximize->setLabel(kMaximizeLabel);
    }
    m_resizeStrip->setVisible(!m_maximized);

    // As with maximize, the button shows the theme a click leads to, not the current one.
    if (m_themeController.isDark()) {
        m_theme->setGlyph(Icon::lightMode, st::toolGlyph);
        m_theme->setLabel(kLightThemeLabel);
    } else {
        m_theme->setGlyph(Icon::darkMode, st::toolGlyph);
        m_theme->setLabel(kDarkThemeLabel);
    }

    const bool shellButtons = actions.has_value();
    // Without actions the buttons keep their last look, which does not show because they are
    // hidden below.
    if (actions) {
        m_bell->setCount(actions->unreadCount);
        m_announcements->setLabel(announcementsLabel(actions->unreadCount));
        if (actions->proxyOn) {
            m_proxy->setGlyph(Icon::vpnKey, st::toolGlyph);
            m_proxy->setGlyphColor(paletteSlot(&AppPalette::success));
            m_proxy->setLabel(kProxyOnLabel);
        } else {
            m_proxy->setGlyph(kProxyOffIcon, st::toolGlyph);
            // The same button serves both states, so without this reset the success colour would
            // remain after the proxy goes off.
            m_proxy->setGlyphColor({});
            m_proxy->setLabel(kProxyLabel);
        }
    }

    const bool hasSwitch = actions.has_value() && m_workspace.hasSession();
    // setState() precedes relayout(), which sizes the switch from its sizeHint().
    if (hasSwitch)
        m_switch->setState(m_workspace.shown(), int(m_workspace.openTabs().size()), w < kNarrowSwitchBelow);

    // Placed before they are shown: a button shown where it last stood (the
    // origin, at first) under a still pointer would take the hover and keep
    // it after moving away, as no Leave follows a move.
    relayout(shellButtons, hasSwitch);
    m_announcements->setVisible(shellButtons);
    m_proxy->setVisible(shellButtons);
    m_switch->setVisible(hasSwitch);
    m_title->setVisible(w >= kTitleFromWidth);
    update();
}

// Places the left group by a running x and the right group by a running right edge. The two flags
// must match the visibility refresh() sets afterwards, since a hidden button takes no room here.
void TitleBar::relayout(bool shellButtons, bool hasSwitch)
{
    const int w = width();
    // Integer division: with 5 pixels to spare, 2 go above and 3 below.
    const auto centreY = [](int h) { return (kHeight - h) / 2; };

    m_dragArea->setGeometry(0, 0, w, kHeight);

    int x = 0;
    for (CaptionButton *button : {m_close, m_maximize, m_minimize}) {
        button->move(x, 0);
        x += button->width();
    }
    // Leaves room for the divider that paintEvent() draws; it works out the same x as 3 *
    // captionWidth + dividerGap, so both places change together.
    x += st::dividerGap + kDividerSize.width() + st::dividerGap;
    m_theme->move(x, 0);
    x += m_theme->width();
    if (shellButtons) {
        m_announcements->move(x, 0);
        x += m_announcements->width();
        m_proxy->move(x, 0);
        x += m_proxy->width();
    }
    if (hasSwitch) {
        const QSize size = m_switch->sizeHint();
        // In a wide bar the switch is centred on the full width, (1000 - 200) / 2 = 400 for
        // example; in a narrower one it follows the last placed button.
        if (w >= kCentredSwitchWidth)
            m_switch->setGeometry((w - size.width()) / 2, centreY(size.height()), size.width(), size.height());
        else
            m_switch->setGeometry(x + st::switchGap, centreY(size.height()), size.width(), size.height());
    }

    int right = w - st::groupMargin;
    m_logo->setGeometry(right - st::logoSize, centreY(st::logoSize), st::logoSize, st::logoSize);
    right -= st::logoSize + st::titleGap;
    const QSize title = m_title->sizeHint();
    m_title->setGeometry(right - title.width(), centreY(title.height()), title.width(), title.height());

    // In a bar narrower than the caption buttons the difference is negative, so it is held at 0.
    m_resizeStrip->setGeometry(kResizeStripStart, 0, qMax(0, w - kResizeStripStart), TopResizeStrip::kHeight);
}

void TitleBar::paintEvent(QPaintEvent *)
{
    // No fill: the page or barrier beneath shows through the bar.
    QPainter painter(this);
    const int x = 3 * st::captionWidth + st::dividerGap;
    painter.fillRect(QRect(QPoint(x, (kHeight - kDividerSize.height()) / 2), kDividerSize), AppPalette::current().divider);
}

void TitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A full refresh(), because the width also decides the narrow switch and the title's
    // visibility.
    refresh();
}

bool TitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin
        || event->type() == QEvent::TabletPress) {
        // The filter sits on the application and so also sees presses for widgets and other
        // windows; the comparison with this window's handle leaves those out. The handle is null
        // until a native window exists. window() is QWidget's method, while window::kFocus uses
        // the namespace alias: before :: the compiler looks for namespaces and types alone.
        const QWindow *handle = window()->windowHandle();
        if (handle && watched == handle)
            m_chrome.send(window::kFocus);
    }
    // The base class returns false, so the press goes on to its target; true would swallow it.
    return QWidget::eventFilter(watched, event);
}

} // namespace tarovel
