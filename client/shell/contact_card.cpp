#include "contact_card.h"

#include "client/core/open_external_url.h"
#include "client/ui/icon_action.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/snackbar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tarovel {

namespace {
constexpr int kIconSide = 40;
constexpr int kIconGap = 12;
constexpr qreal kTitlePx = 14;
constexpr int kTitleWeight = 800;
constexpr qreal kValuePx = 13;
constexpr int kValueWeight = 400;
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

    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    const ContactGlyph glyph = contactIcon(m_contact.kind);
    auto *icon = new IconBox(glyph.icon, kIconSide);
    icon->setSvgGlyph(glyph.svgResource);
    icon->setObjectName(QStringLiteral("contactIcon"));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addSpacing(kIconGap);

    // A widget rather than a nested layout: the row centres it by its height
    // for the width, so a value on two lines keeps both.
    auto *column = new QWidget(body);
    auto *texts = new QVBoxLayout(column);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    KitLabel *title = makeKitLabel(m_contact.label.isEmpty() ? m_contact.value : m_contact.label, kTitlePx,
                                   kTitleWeight, column);
    title->setObjectName(QStringLiteral("contactTitle"));
    texts->addWidget(title);
    if (!m_contact.value.isEmpty()) {
        KitLabel *value = makeKitLabel(m_contact.value, kValuePx, kValueWeight, column, &AppPalette::accent);
        value->setObjectName(QStringLiteral("contactValue"));
        value->setMaxLines(kValueLines);
        // Addresses, handles and numbers read left to right even on this page.
        value->setLayoutDirection(Qt::LeftToRight);
        value->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
        // A short value hugs its text at the start of the column, under the
        // title; a longer one takes the whole width and wraps. (An alignment
        // flag on the label would follow its own left-to-right direction.)
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(value);
        line->addStretch(1);
        texts->addLayout(line);
    }
    row->addWidget(column, 1, Qt::AlignVCenter);

    if (!m_contact.value.isEmpty()) {
        auto *copy = new IconAction(Icon::contentCopy, kCopyLabel, body);
        copy->setObjectName(QStringLiteral("copyButton"));
        copy->setAction([this] { copyContactValue(); });
        row->addWidget(copy, 0, Qt::AlignVCenter);
    }
    setChild(body);

    if (m_contact.url)
        setAction([this] { openContactLink(); });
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
