#pragma once

#include "client/ui/icons.h"

#include <QString>

namespace tarovel {

// The twelve sections of the home shell, in their fixed order. The index is
// the identity the page stack, the rail, the bar and every opener use: 0..3
// are the main sections, 4..11 the secondary ones.
enum class PanelSection {
    mySubscriptions = 0,
    products = 1,
    wallet = 2,
    account = 3,
    gifts = 4,
    organisation = 5,
    invoices = 6,
    payments = 7,
    announcements = 8,
    chatBackup = 9,
    proxy = 10,
    support = 11,
};

constexpr int kPanelSectionCount = 12;
constexpr int kMainSectionCount = 4;

// Any index outside 0..10 is the support section.
PanelSection panelSectionAt(int index);
constexpr int indexOf(PanelSection section) { return static_cast<int>(section); }
constexpr bool isMainSection(PanelSection section) { return indexOf(section) < kMainSectionCount; }

QString sectionLabel(PanelSection section);
// The compact rail's shorter label (only the proxy section has one).
QString compactSectionLabel(PanelSection section);
// Main sections have a selected form; the proxy section has an "on" form.
Icon sectionIcon(PanelSection section, bool selected = false, bool proxyOn = false);

} // namespace tarovel
