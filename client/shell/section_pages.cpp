/*
 * Holds one page builder per section in a fixed array indexed by indexOf(), and runs it when a
 * page is wanted. An unset slot is an empty function, which has() reports as false and build()
 * answers with nullptr. The placeholder is made separately and consults no builder.
 */
#include "section_pages.h"

#include "client/ui/app_tokens.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/page_body.h"
#include "client/ui/section_page.h"

namespace tarovel {

namespace {

// The real pages of these sections frame themselves in a SectionPage, so
// that pushed alone (phone menu) they carry a titled app bar.
bool framesItself(PanelSection section)
{
    switch (section) {
    case PanelSection::gifts:
    case PanelSection::organisation:
    case PanelSection::payments:
    case PanelSection::chatBackup:
    case PanelSection::proxy:
        return true;
    default:
        return false;
    }
}

} // namespace

void SectionPages::set(PanelSection section, SectionPageBuilder builder)
{
    // A second call for the same section replaces the first builder; an empty function clears the
    // slot.
    m_builders[indexOf(section)] = std::move(builder);
}

bool SectionPages::has(PanelSection section) const
{
    return bool(m_builders[indexOf(section)]);
}

QWidget *SectionPages::build(PanelSection section, const SectionPageArgs &args, QWidget *parent) const
{
    const SectionPageBuilder &builder = m_builders[indexOf(section)];
    // Calling an empty std::function throws, so the slot is tested first.
    return builder ? builder(args, parent) : nullptr;
}

QWidget *makeSectionPlaceholder(PanelSection section, QWidget *parent)
{
    const QString label = sectionLabel(section);
    // Made without a parent, as its owner is settled only at the end: the given parent, or the
    // SectionPage it is handed to.
    auto *body = new PageBody;
    body->setObjectName(QStringLiteral("sectionPlaceholder"));
    body->addSpacing(tokens::sectionPlaceholder::top);
    KitLabel *text = makeKitLabel(label, tokens::sectionPlaceholder::label, nullptr, &AppPalette::textMuted);
    text->setObjectName(QStringLiteral("placeholderLabel"));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    body->addChild(text);

    if (!framesItself(section)) {
        body->setParent(parent);
        return body;
    }
    return new SectionPage(label, body, parent);
}

} // namespace tarovel
