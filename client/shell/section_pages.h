#pragma once

#include "panel_section.h"

#include <QWidget>

#include <array>
#include <functional>

namespace tarovel {

// What a section page may ask of the shell that shows it.
struct SectionPageArgs
{
    std::function<void()> onOpenProducts;        // my subscriptions: select the products section
    std::function<void()> onOpenGifts;           // my subscriptions: go to the gifts section
    std::function<void()> onOpenOrganisation;    // my subscriptions: go to the organisation section
    std::function<void()> onOpenMySubscriptions; // products: select the my-subscriptions section
    std::function<void()> onRead;                // announcements: the shown ones were marked read
    qint64 initialAmount = 0;                    // wallet, in toman: 0 prefills nothing
};

using SectionPageBuilder = std::function<QWidget *(const SectionPageArgs &args, QWidget *parent)>;

// The builders of the section pages that other subsystems own. The
// composition root registers them; the shell builds its own pages (account,
// announcements, support) when no builder is registered for them, and a
// placeholder showing the section's label for any other section left empty.
class SectionPages
{
public:
    void set(PanelSection section, SectionPageBuilder builder);
    bool has(PanelSection section) const;
    // nullptr when nothing is registered for the section.
    QWidget *build(PanelSection section, const SectionPageArgs &args, QWidget *parent) const;

private:
    std::array<SectionPageBuilder, kPanelSectionCount> m_builders;
};

// Stands for a section whose page is not built yet: only the section's label.
// Pages that carry their own app bar when pushed alone are wrapped in a
// SectionPage, so the placeholder is pushed and shown the same way.
QWidget *makeSectionPlaceholder(PanelSection section, QWidget *parent = nullptr);

} // namespace tarovel
