/*
 * Builds the card for one payment. PaymentCard turns the raw method and status into words and a
 * badge tone, has buildMoneyCard lay out the common parts, and then adds a TrackingCodeRow to the
 * returned column if there is a code.
 */
#include "payment_card.h"

#include "client/ui/app_palette.h"
#include "client/ui/icon_glyph.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/selectable_label.h"
#include "client/ui/shown_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::moneyCards;

const QString kTrackingLabel = QStringLiteral("کد پیگیری");

// The tracking code: selectable, left to right, one line.
class CodeText : public SelectableLabel
{
public:
    explicit CodeText(const QString &text)
        : SelectableLabel(text, &AppPalette::textMuted)
    {
        setFont(KitLabel::kitFont(st::trackingCode));
        // The app's text runs right to left, and Qt mirrors AlignLeft in such widgets; setting the
        // direction here makes the code start at the left.
        setLayoutDirection(Qt::LeftToRight);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setWordWrap(false);
        // A long code is cut at the row's end rather than widening the card.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }
};

} // namespace

// The match is exact and respects case: "success" gives the green wording, while "Success" would
// fall through to the neutral badge with its text unchanged.
StatusLook paymentStatusBadge(const QString &status)
{
    if (status == QLatin1String("success"))
        return {QStringLiteral("موفق"), Tone::success};
    if (status == QLatin1String("failed"))
        return {QStringLiteral("ناموفق"), Tone::danger};
    return {status, Tone::neutral};
}

QString paymentMethodLabel(const QString &method)
{
    if (method == QLatin1String("wallet"))
        return QStringLiteral("کیف پول");
    if (method == QLatin1String("gateway"))
        return QStringLiteral("درگاه");
    if (method == QLatin1String("manual"))
        return QStringLiteral("دستی");
    return method;
}

TrackingCodeRow::TrackingCodeRow(const QString &code, QWidget *parent)
    : QWidget(parent)
    , m_code(new CodeText(shownLine(code)))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(st::trackingItemGap);
    row->addWidget(new IconGlyph(Icon::receipt, st::trackingIconPx, paletteSlot(&AppPalette::textFaint)), 0,
                   Qt::AlignVCenter);
    KitLabel *label = makeKitLabel(kTrackingLabel, st::trackingLabel, nullptr, &AppPalette::textFaint);
    label->setMaxLines(1);
    row->addWidget(label, 0, Qt::AlignVCenter);
    m_code->setObjectName(QStringLiteral("trackingCode"));
    // The stretch of 1 gives the code what the icon and label leave over; its own width hint is
    // ignored, so without the stretch it would have no claim to that space.
    row->addWidget(m_code, 1, Qt::AlignVCenter);
}

// The badge is chosen from the status after shownLine, whereas the method is put into words first
// and passed through shownLine afterwards. Both can hold any text the panel sends.
PaymentCard::PaymentCard(const Payment &payment, QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_payment(payment)
    , m_parts(buildMoneyCard(*this, payment.productName, shownLine(paymentMethodLabel(payment.method)),
                             paymentStatusBadge(shownLine(payment.status)), payment.amount, payment.createdAt))
{
    setObjectName(QStringLiteral("paymentCard"));
    // The spacing is added only along with the row, so a payment without a code ends with no blank
    // strip, and m_tracking stays null.
    if (payment.ref) {
        m_parts.column->addSpacing(st::trackingGap);
        m_tracking = new TrackingCodeRow(*payment.ref);
        m_tracking->setObjectName(QStringLiteral("trackingRow"));
        m_parts.column->addWidget(m_tracking);
    }
}

} // namespace tarovel
