#include "contact_card.h"

#include "client/core/open_external_url.h"
#include "client/core/start_detached.h"
#include "client/ui/icon_action.h"
#include "client/ui/icon_box.h"
#include "client/ui/icon_title_body.h"
#include "client/ui/kit_label.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>

namespace tarovel {

namespace {
// Under the support page's name, so its logging rules reach the cards too.
Q_LOGGING_CATEGORY(lcContactCard, "tarovel.shell.support")

constexpr int kValueLines = 2;

const QString kCopyLabel = QStringLiteral("کپی");
const QString kCopiedText = QStringLiteral("کپی شد");
const QString kOpenFailedText = QStringLiteral("باز کردن این لینک ممکن نشد.");
} // namespace

ContactCard::ContactCard(const SupportContact &contact, QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_contact(contact)
{
    setRadius(kRadius);

    const IconTitleBodyStyle style{
        .subtitleColor = paletteSlot(&AppPalette::accent),
        .subtitleLines = kValueLines,
        // Addresses, handles and numbers read left to right even on this page.
        .subtitleDirection = LineDirection::leftToRight,
    };
    const ContactGlyph glyph = contactIcon(m_contact.kind);
    auto *body =
        new IconTitleBody(style, glyph.icon, shownLine(m_contact.label.isEmpty() ? m_contact.value : m_contact.label));
    body->iconBox()->setSvgGlyph(glyph.svgResource);
    body->iconBox()->setObjectName(QStringLiteral("contactIcon"));
    body->titleLabel()->setObjectName(QStringLiteral("contactTitle"));
    if (!m_contact.value.isEmpty()) {
        body->setSubtitle(shownLine(m_contact.value));
        body->subtitleLabel()->setObjectName(QStringLiteral("contactValue"));
        auto *copy = new IconAction(Icon::contentCopy, kCopyLabel, body);
        copy->setObjectName(QStringLiteral("copyButton"));
        copy->setAction([this] { copyContactValue(); });
        body->addTrailing(copy, 0);
    }
    setChild(body);

    if (m_contact.url)
        setAction([this] { startDetached(openContactLink(), lcContactCard, "opening a contact's link"); });
    else if (!m_contact.value.isEmpty())
        setAction([this] { copyContactValue(); });
    // Nothing to open and nothing to copy: the card is not pressable, so a tap
    // can't empty the user's clipboard and claim a copy.
}

void ContactCard::copyContactValue()
{
    QGuiApplication::clipboard()->setText(m_contact.value);
    showSnackText(this, kCopiedText);
}

QCoro::Task<> ContactCard::openContactLink()
{
    QPointer self(this);
    const QString url = m_contact.url.value_or(QString());
    bool failed = false;
    try {
        co_await openExternalUrl(url);
    } catch (...) {
        failed = true;
    }
    if (failed && self)
        showSnackText(this, kOpenFailedText);
}

} // namespace tarovel
