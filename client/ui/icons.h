#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace tarovel {

// Glyphs of the embedded Material Icons font, by codepoint.
enum class Icon : char32_t {
    none = 0,
    accountBalanceWallet = 0xe850,
    accountCircle = 0xe853,
    add = 0xe145,
    arrowBack = 0xe5c4,
    arrowForward = 0xe5c8,
    backup = 0xe864,
    badge = 0xea67,
    campaign = 0xef49,
    cancel = 0xe5c9,
    cardGiftcard = 0xe8f6,
    check = 0xe5ca,
    checkCircle = 0xe86c,
    chevronLeft = 0xe5cb,
    chevronRight = 0xe5cc,
    close = 0xe5cd,
    cloudOff = 0xe2c1,
    contentCopy = 0xe14d,
    cropSquare = 0xe3c6,
    darkMode = 0xe51c,
    deleteIcon = 0xe872,
    devices = 0xe1b1,
    edit = 0xe3c9,
    error = 0xe000,
    errorOutline = 0xe001,
    expandLess = 0xe5ce,
    expandMore = 0xe5cf,
    filterNone = 0xe3e0,
    help = 0xe887,
    helpOutline = 0xe8fd,
    home = 0xe88a,
    info = 0xe88e,
    infoOutline = 0xe88f,
    key = 0xe73c,
    lightMode = 0xe518,
    lock = 0xe897,
    login = 0xea77,
    logout = 0xe9ba,
    menu = 0xe5d2,
    minimize = 0xe931,
    moreVert = 0xe5d4,
    notifications = 0xe7f4,
    password = 0xf042,
    payments = 0xef63,
    person = 0xe7fd,
    personOutline = 0xe7ff,
    phone = 0xe0cd,
    publicIcon = 0xe80b,
    receipt = 0xe8b0,
    redeem = 0xe8b1,
    refresh = 0xe5d5,
    remove = 0xe15b,
    search = 0xe8b6,
    send = 0xe163,
    settings = 0xe8b8,
    shield = 0xe9e0,
    smartphone = 0xe32c,
    sms = 0xe625,
    supportAgent = 0xf0e2,
    sync = 0xe627,
    telegram = 0xea6b,
    visibility = 0xe8f4,
    visibilityOff = 0xe8f5,
    vpnKey = 0xe0da,
    vpnKeyOff = 0xeb7a,
    dashboard = 0xe871,
    apps = 0xe5c3,
    wallet = 0xf8ff,
    warning = 0xe002,
    wifi = 0xe63e,
    wifiOff = 0xe648,
    bookmark = 0xe866,
    bookmarkBorder = 0xe867,
    business = 0xe0af,
    calendarToday = 0xe935,
    chat = 0xe0b7,
    contactSupport = 0xe94c,
    email = 0xe0be,
    event = 0xe878,
    forum = 0xe0bf,
    link = 0xe157,
    notificationsNone = 0xe7f5,
    receiptLong = 0xef6e,
    report = 0xe160,
    shoppingCart = 0xe8cc,
    store = 0xe8d1,
    storefront = 0xea12,
    systemUpdate = 0xe62a,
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
    // False for Icon::none and for codepoints the embedded font lacks.
    static bool hasGlyph(Icon icon);

    // Draws the icon centred in rect at the given pixel size.
    static void paint(QPainter &painter, Icon icon, const QRectF &rect, qreal size, const QColor &colour);
    static QPixmap pixmap(Icon icon, int size, const QColor &colour, qreal devicePixelRatio = 1.0);
    static QIcon icon(Icon icon, int size, const QColor &colour);
};

} // namespace tarovel
