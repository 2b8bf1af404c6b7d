/*
 * Maps section indexes to sections, and sections to their labels and icons. These are plain
 * functions without state, and the compact label falls back to the full one, so a renamed section
 * changes in one place unless it has its own short form.
 */
#include "panel_section.h"

namespace tarovel {

PanelSection panelSectionAt(int index)
{
    // The cast is sound because the enum values run from 0 without gaps and support is the last.
    // So 4 gives gifts, while 11, -1 and 40 all end at support. A section added after support
    // would be unreachable until this bound moves.
    if (index >= 0 && index < indexOf(PanelSection::support))
        return static_cast<PanelSection>(index);
    return PanelSection::support;
}

QString sectionLabel(PanelSection section)
{
    // There is no default case, so a compiler with switch warnings on can point out a section
    // without a label. The return after the switch covers values cast from outside the enum.
    switch (section) {
    case PanelSection::mySubscriptions: return QStringLiteral("اشتراک من");
    case PanelSection::products: return QStringLiteral("محصولات");
    case PanelSection::wallet: return QStringLiteral("کیف پول");
    case PanelSection::account: return QStringLiteral("حساب کاربری");
    case PanelSection::gifts: return QStringLiteral("هدیه");
    case PanelSection::organisation: return QStringLiteral("پنل سازمانی");
    case PanelSection::invoices: return QStringLiteral("فاکتورها");
    case PanelSection::payments: return QStringLiteral("پرداخت\u200cها");
    case PanelSection::announcements: return QStringLiteral("اطلاعیه\u200cها");
    case PanelSection::chatBackup: return QStringLiteral("پشتیبان چت");
    case PanelSection::proxy: return QStringLiteral("اتصال با پروکسی");
    case PanelSection::support: return QStringLiteral("پشتیبانی");
    }
    return {};
}

QString compactSectionLabel(PanelSection section)
{
    if (section == PanelSection::proxy)
        return QStringLiteral("پروکسی");
    return sectionLabel(section);
}

// Only the four main sections look at selected and only proxy looks at proxyOn; the others return
// the same icon whatever is passed.
Icon sectionIcon(PanelSection section, bool selected, bool proxyOn)
{
    switch (section) {
    case PanelSection::mySubscriptions: return selected ? Icon::bookmark : Icon::bookmarkBorder;
    case PanelSection::products: return selected ? Icon::store : Icon::storefront;
    case PanelSection::wallet: return selected ? Icon::wallet : Icon::accountBalanceWallet;
    case PanelSection::account: return selected ? Icon::person : Icon::personOutline;
    case PanelSection::gifts: return Icon::cardGiftcard;
    case PanelSection::organisation: return Icon::business;
    case PanelSection::invoices: return Icon::receiptLong;
    case PanelSection::payments: return Icon::payments;
    case PanelSection::announcements: return Icon::campaign;
    case PanelSection::chatBackup: return Icon::backup;
    case PanelSection::proxy: return proxyOn ? Icon::vpnKey : Icon::vpnKeyOff;
    case PanelSection::support: return Icon::supportAgent;
    }
    return Icon::none;
}

} // namespace tarovel
