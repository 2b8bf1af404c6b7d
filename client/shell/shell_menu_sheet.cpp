/*
 * Builds the whole sheet once in the constructor: header, section tiles, divider and sign-out row.
 * Afterwards setUser() and setBadges() only change texts, badges and one icon on the widgets
 * already there. Two orders are in play: kTileOrder decides how the tiles stand on screen, while
 * m_tiles is filled by section index so that tile() can find a row directly.
 */
#include "shell_menu_sheet.h"

#include "menu_tile.h"
#include "shell_divider.h"

#include "client/core/persian_format.h"
#include "client/ui/app_logo.h"
#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/sheet_handle.h"
#include "client/ui/shown_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::menuSheet;

// The logo sits on a small white rounded tile so it reads on the gradient.
class LogoTile : public QWidget
{
public:
    LogoTile()
    {
        setFixedSize(st::logoPx + 2 * st::logoTilePad, st::logoPx + 2 * st::logoTilePad);
        // The tile has no layout. Its side is the logo plus the padding twice, so moving the logo
        // by one padding centres it.
        auto *logo = new AppLogo(st::logoPx, this);
        logo->move(st::logoTilePad, st::logoTilePad);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()), st::logoTileRadius, st::logoTileRadius);
    }
};

// The gradient header; its top corners follow the sheet's.
class MenuHeader : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        // The header fills the sheet's outline taken over its own rectangle; a plain fill would
        // paint square corners over the rounded ones.
        p.fillPath(SheetSurface::outline(r), AppPalette::brandGradient().across(r));
    }
};

// Tiles in their order, by section.
constexpr std::array<PanelSection, 8> kTileOrder{PanelSection::gifts,        PanelSection::organisation,
                                                 PanelSection::invoices,     PanelSection::announcements,
                                                 PanelSection::payments,     PanelSection::chatBackup,
                                                 PanelSection::proxy,        PanelSection::support};

} // namespace

ShellMenuSheet::ShellMenuSheet(QWidget *parent)
    : SheetSurface(st::preferredWidth, parent)
{
    setObjectName(QStringLiteral("shellMenuSheet"));
    // The local variable hides the inherited column() within its own initialiser, hence the
    // explicit this.
    auto *column = new QVBoxLayout(this->column());
    column->setContentsMargins(0, 0, 0, st::tilesPadBottom);
    column->setSpacing(0);

    auto *header = new MenuHeader;
    header->setObjectName(QStringLiteral("menuHeader"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(st::headerPadH, st::headerPadTop, st::headerPadH, st::headerPadBottom);
    headerColumn->setSpacing(0);
    auto *handle = new SheetHandle;
    // White at 89 of 255, about 35 per cent opaque, so the gradient shows through the handle.
    handle->setColor(fixedColor(QColor(255, 255, 255, 89)));
    headerColumn->addWidget(handle);
    headerColumn->addSpacing(st::handleGap);
    auto *identity = new QHBoxLayout;
    identity->setSpacing(0);
    identity->addWidget(new LogoTile, 0, Qt::AlignVCenter);
    identity->addSpacing(st::logoGap);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_name = makeKitLabel(QString(), st::userName, nullptr, fixedColor(Qt::white));
    m_name->setObjectName(QStringLiteral("menuUserName"));
    m_name->setMaxLines(1);
    texts->addWidget(m_name);
    // White at 204 of 255, 80 per cent, which sets the phone a step behind the fully white name.
    m_phone = makeKitLabel(QString(), tokens::caption, nullptr, fixedColor(QColor(255, 255, 255, 204)));
    m_phone->setObjectName(QStringLiteral("menuUserPhone"));
    m_phone->setMaxLines(1);
    texts->addWidget(m_phone);
    // The stretch gives the texts all the width that the logo tile and the gap leave.
    identity->addLayout(texts, 1);
    headerColumn->addLayout(identity);
    column->addWidget(header);

    auto *tiles = new QVBoxLayout;
    tiles->setContentsMargins(st::tilesPadH, st::tilesPadTop, st::tilesPadH, 0);
    tiles->setSpacing(st::tileGap);
    for (std::size_t i = 0; i < kTileOrder.size(); ++i) {
        const PanelSection section = kTileOrder[i];
        auto *tile = new MenuTile(sectionIcon(section), sectionLabel(section));
        tile->setObjectName(QStringLiteral("menuTile%1").arg(indexOf(section)));
        // Main sections have no row here, so the slots are shifted down by their count: section
        // index 4 goes to slot 0 and 11 to slot 7. Every secondary section must be listed in
        // kTileOrder, or its slot stays null and setBadges() or tile() would meet that null.
        m_tiles[std::size_t(indexOf(section) - kMainSectionCount)] = tile;
        tiles->addWidget(tile);
    }
    column->addLayout(tiles);
    column->addSpacing(st::dividerSpace);
    column->addWidget(new ShellDivider(st::dividerInset));
    column->addSpacing(st::dividerSpace);
    m_signOut = new MenuTile(Icon::logout, QStringLiteral("خروج"));
    m_signOut->setObjectName(QStringLiteral("menuSignOut"));
    m_signOut->setColor(paletteSlot(&AppPalette::danger));
    auto *signOutRow = new QHBoxLayout;
    signOutRow->setContentsMargins(st::tilesPadH, 0, st::tilesPadH, 0);
    signOutRow->addWidget(m_signOut);
    column->addLayout(signOutRow);
    // Starts in the signed-out look, with an empty name and the phone line hidden, until the real
    // user is set.
    setUser({}, std::nullopt);
}

// A missing phone hides its line, while a phone that is present keeps the line visible even if its
// text is empty.
void ShellMenuSheet::setUser(const QString &name, const std::optional<QString> &phone)
{
    m_name->setText(shownLine(name));
    // An isolate keeps the number's own left-to-right order inside the
    // right-to-left column.
    m_phone->setText(phone ? isolateLeftToRight(shownLine(*phone)) : QString());
    m_phone->setVisible(phone.has_value());
    // The sheet's wanted height changes when the phone line comes or goes, so whoever lays it out
    // is told to ask again.
    updateGeometry();
}

// Takes the full state each time rather than a change. A count of zero or less clears its badge,
// so a badge from an earlier call does not linger.
void ShellMenuSheet::setBadges(int gifts, int invites, int unread, bool proxyOn)
{
    const auto count = [](MenuTile *tile, int n) {
        if (n > 0)
            tile->setBadge(formatPersianNumber(n), Tone::danger);
        else
            tile->clearBadge();
    };
    // The tile() results are used unchecked: these sections are all in kTileOrder, so each has its
    // row.
    count(tile(indexOf(PanelSection::gifts)), gifts);
    count(tile(indexOf(PanelSection::organisation)), invites);
    count(tile(indexOf(PanelSection::announcements)), unread);
    MenuTile *proxy = tile(indexOf(PanelSection::proxy));
    if (proxyOn)
        proxy->setBadge(QStringLiteral("روشن"), Tone::success, true);
    else
        proxy->clearBadge();
    // The icon follows the same flag as the badge and is set on every call, whether the proxy is
    // on or off.
    proxy->setIcon(sectionIcon(PanelSection::proxy, false, proxyOn));
}

// Accepts the section index, not the place on screen. Index 6 reads slot 2; a main section or an
// index past the end gives nullptr.
MenuTile *ShellMenuSheet::tile(int index) const
{
    if (index < kMainSectionCount || index >= kPanelSectionCount)
        return nullptr;
    return m_tiles[std::size_t(index - kMainSectionCount)];
}

// In the order seen on screen, which is not the order of the indexes in m_tiles.
QList<MenuTile *> ShellMenuSheet::tiles() const
{
    QList<MenuTile *> list;
    for (PanelSection section : kTileOrder)
        list.append(tile(indexOf(section)));
    return list;
}

} // namespace tarovel
