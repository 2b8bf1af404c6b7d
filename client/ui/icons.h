#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <span>

class QPainter;

namespace tarovel {

// The one list of the client's icons: name and codepoint in the embedded
// Material Icons font. The enum and Icons::all() are both made from it.
#define TAROVEL_ICONS(X) \
    X(accountBalanceWallet, 0xe850) \
    X(accountCircle, 0xe853) \
    X(add, 0xe145) \
    X(arrowBack, 0xe5c4) \
    X(arrowForward, 0xe5c8) \
    X(backup, 0xe864) \
    X(badge, 0xea67) \
    X(campaign, 0xef49) \
    X(cancel, 0xe5c9) \
    X(cardGiftcard, 0xe8f6) \
    X(check, 0xe5ca) \
    X(checkCircle, 0xe86c) \
    X(chevronLeft, 0xe5cb) \
    X(chevronRight, 0xe5cc) \
    X(close, 0xe5cd) \
    X(cloudOff, 0xe2c1) \
    X(contentCopy, 0xe14d) \
    X(cropSquare, 0xe3c6) \
    X(darkMode, 0xe51c) \
    X(deleteIcon, 0xe872) \
    X(devices, 0xe1b1) \
    X(edit, 0xe3c9) \
    X(error, 0xe000) \
    X(errorOutline, 0xe001) \
    X(expandLess, 0xe5ce) \
    X(expandMore, 0xe5cf) \
    X(filterNone, 0xe3e0) \
    X(help, 0xe887) \
    X(helpOutline, 0xe8fd) \
    X(home, 0xe88a) \
    X(info, 0xe88e) \
    X(infoOutline, 0xe88f) \
    X(key, 0xe73c) \
    X(lightMode, 0xe518) \
    X(lock, 0xe897) \
    X(login, 0xea77) \
    X(logout, 0xe9ba) \
    X(menu, 0xe5d2) \
    X(minimize, 0xe931) \
    X(moreVert, 0xe5d4) \
    X(notifications, 0xe7f4) \
    X(password, 0xf042) \
    X(payments, 0xef63) \
    X(person, 0xe7fd) \
    X(personOutline, 0xe7ff) \
    X(phone, 0xe0cd) \
    X(publicIcon, 0xe80b) \
    X(receipt, 0xe8b0) \
    X(redeem, 0xe8b1) \
    X(refresh, 0xe5d5) \
    X(remove, 0xe15b) \
    X(search, 0xe8b6) \
    X(send, 0xe163) \
    X(settings, 0xe8b8) \
    X(shield, 0xe9e0) \
    X(smartphone, 0xe32c) \
    X(sms, 0xe625) \
    X(supportAgent, 0xf0e2) \
    X(sync, 0xe627) \
    X(telegram, 0xea6b) \
    X(visibility, 0xe8f4) \
    X(visibilityOff, 0xe8f5) \
    X(vpnKey, 0xe0da) \
    X(vpnKeyOff, 0xeb7a) \
    X(dashboard, 0xe871) \
    X(apps, 0xe5c3) \
    X(wallet, 0xf8ff) \
    X(warning, 0xe002) \
    X(wifi, 0xe63e) \
    X(wifiOff, 0xe648) \
    X(bookmark, 0xe866) \
    X(bookmarkBorder, 0xe867) \
    X(business, 0xe0af) \
    X(calendarToday, 0xe935) \
    X(chat, 0xe0b7) \
    X(contactSupport, 0xe94c) \
    X(email, 0xe0be) \
    X(event, 0xe878) \
    X(forum, 0xe0bf) \
    X(link, 0xe157) \
    X(notificationsNone, 0xe7f5) \
    X(receiptLong, 0xef6e) \
    X(report, 0xe160) \
    X(shoppingCart, 0xe8cc) \
    X(store, 0xe8d1) \
    X(storefront, 0xea12) \
    X(systemUpdate, 0xe62a) \
    X(star, 0xe838) \
    X(starBorder, 0xe83a) \
    X(hourglassTop, 0xea5b) \
    X(localFireDepartment, 0xef55)

// Glyphs of the embedded Material Icons font, by codepoint.
enum class Icon : char32_t {
    none = 0,
#define TAROVEL_ICON_ENUMERATOR(name, codepoint) name = codepoint,
    TAROVEL_ICONS(TAROVEL_ICON_ENUMERATOR)
#undef TAROVEL_ICON_ENUMERATOR
};

// The one icon set of the client. Every glyph has an advance of one em and
// sits on the baseline, so an icon of size s fills an s x s square exactly.
class Icons
{
public:
    // Loads the embedded font on first use; empty when it is missing.
    static QString fontFamily();
    static QFont font(qreal pixelSize);
    static QString glyph(Icon icon);
    // Every icon of the list above, Icon::none left out.
    static std::span<const Icon> all();
    // False for Icon::none and for codepoints the embedded font lacks.
    static bool hasGlyph(Icon icon);

    // Draws the icon centred in rect at the given pixel size.
    static void paint(QPainter &painter, Icon icon, const QRectF &rect, qreal size, const QColor &colour);
    static QPixmap pixmap(Icon icon, int size, const QColor &colour, qreal devicePixelRatio = 1.0);
    static QIcon icon(Icon icon, int size, const QColor &colour);
};

} // namespace tarovel
