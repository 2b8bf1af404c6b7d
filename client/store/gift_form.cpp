/*
 * Builds the gift purchase card, one column with the phone, name and message fields, an error
 * notice and the pay button. The form does not pay by itself: a click emits payRequested, and the
 * owner passes the plan, error and busy state back in through the setters. The button has an
 * action only while a plan is set, and the constructor starts without one.
 */
#include "gift_form.h"

#include "card_content.h"
#include "review_dialog.h"

#include "client/core/persian_format.h"
#include "client/ui/field_label.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"
#include "client/ui/text_area.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::gifts::form;

const QString kPhoneLabel = QStringLiteral("شمارهٔ موبایل گیرنده");
const QString kPhoneHint = QStringLiteral("09123456789");
const QString kPhoneNote = QStringLiteral("لازم نیست قبلاً در تارول ثبت\u200cنام کرده باشد.");
const QString kNameLabel = QStringLiteral("نام شما");
const QString kNameNote = QStringLiteral("در پیامک و کارت هدیه نوشته می\u200cشود.");
const QString kMessageLabel = QStringLiteral("پیام (اختیاری)");
const QString kChoosePlan = QStringLiteral("انتخاب سرویس");
// The trailing space separates the word from the amount that setPlan appends.
const QString kPay = QStringLiteral("پرداخت ");
const QString kFootnote = QStringLiteral("زمان اشتراک از لحظه\u200cای شروع می\u200cشود که گیرنده فعالش کند. اگر در "
                                         "مهلت فعال نکند، کل مبلغ به کیف پولتان برمی\u200cگردد.");

// The field has no parent yet; adding it to the card's column gives it one. QLineEdit itself cuts
// text longer than maxLength.
QLineEdit *makeField(const QString &name, int maxLength)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setFont(KitLabel::kitFont(st::field));
    field->setMaxLength(maxLength);
    return field;
}

KitLabel *makeNote(const QString &text, TextStyle style, qreal lineHeight)
{
    KitLabel *note = makeKitLabel(text, style, nullptr, &AppPalette::textFaint);
    note->setLineHeight(lineHeight);
    return note;
}

} // namespace

GiftForm::GiftForm(QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_phone(makeField(QStringLiteral("giftPhone"), kPhoneMaxLength))
    , m_name(makeField(QStringLiteral("giftName"), kNameMaxLength))
    , m_message(new TextArea(st::messageMinLines, st::messageMaxLines, kMessageMaxCharacters,
                             {countUserCharacters, firstUserCharacters}))
    , m_error(new NoticeBox(Tone::danger))
    , m_errorBlock(new QWidget)
    , m_pay(new PanelButton(kChoosePlan, PanelButtonVariant::primary, PanelButtonSize::md))
{
    // Inside the card's padding, so the pay button's glow is not cut.
    QVBoxLayout *column = setPaddedContent(*this, st::padding);

    // Any characters: the number is counted, not filtered, and sent as typed.
    m_phone->setPlaceholderText(kPhoneHint);
    // A child widget otherwise inherits its parent's direction, while a phone number reads left to
    // right in any layout.
    m_phone->setLayoutDirection(Qt::LeftToRight);
    // Only a request to on-screen keyboards; typed or pasted text is not checked against it.
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(new FieldLabel(kPhoneLabel));
    column->addWidget(m_phone);
    KitLabel *phoneNote = makeNote(kPhoneNote, st::note, st::noteLineHeight);
    phoneNote->setMaxLines(st::noteMaxLines);
    phoneNote->setContentsMargins(0, st::noteGap, 0, 0);
    column->addWidget(phoneNote);

    column->addSpacing(st::fieldGap);
    column->addWidget(new FieldLabel(kNameLabel));
    column->addWidget(m_name);
    KitLabel *nameNote = makeNote(kNameNote, st::note, st::noteLineHeight);
    nameNote->setContentsMargins(0, st::noteGap, 0, 0);
    column->addWidget(nameNote);

    column->addSpacing(st::fieldGap);
    column->addWidget(new FieldLabel(kMessageLabel));
    m_message->setObjectName(QStringLiteral("giftMessage"));
    m_message->edit()->setFont(KitLabel::kitFont(st::field));
    column->addWidget(m_message);

    // The notice paints its whole rectangle: its gap is a block around it.
    m_error->setObjectName(QStringLiteral("giftFormError"));
    // Makes the notice a child of the block, so the notice and its top gap show and hide together.
    // A hidden widget takes no room in a box layout, so no blank gap is left without an error.
    auto *errorColumn = new QVBoxLayout(m_errorBlock);
    errorColumn->setContentsMargins(0, st::errorGap, 0, 0);
    errorColumn->addWidget(m_error);
    m_errorBlock->hide();
    column->addWidget(m_errorBlock);

    column->addSpacing(st::buttonGap);
    m_pay->setObjectName(QStringLiteral("giftPay"));
    m_pay->setExpand(true);
    column->addWidget(m_pay);

    KitLabel *footnote = makeNote(kFootnote, st::footnote, st::footnoteLineHeight);
    footnote->setObjectName(QStringLiteral("giftFootnote"));
    footnote->setContentsMargins(0, st::footnoteGap, 0, 0);
    column->addWidget(footnote);

    // Takes the same path as later calls, so the label and the action agree from the start.
    setPlan(nullptr);
}

QPlainTextEdit *GiftForm::messageField() const
{
    return m_message->edit();
}

QString GiftForm::message() const
{
    return m_message->text();
}

// The name stays, as it is the giver's own and fits the next gift too. The error and the chosen
// plan are left alone as well.
void GiftForm::clearPhoneAndMessage()
{
    m_phone->clear();
    m_message->edit()->clear();
}

// None hides the block but leaves the old text in the notice, so visibility alone tells whether
// there is an error. An empty string still counts as one and shows the block.
void GiftForm::setError(const std::optional<QString> &error)
{
    if (error)
        m_error->setText(shownLine(*error));
    m_errorBlock->setVisible(error.has_value());
}

// The plan is read during the call and the pointer is not kept, so the list it points into may be
// replaced afterwards. The label then keeps the old price until this is called again.
void GiftForm::setPlan(const GiftPlan *plan)
{
    if (!plan) {
        m_pay->setLabel(kChoosePlan);
        // Drops the action of an earlier plan; otherwise a click could still emit payRequested
        // with nothing chosen.
        m_pay->setAction({});
        return;
    }
    m_pay->setLabel(kPay + formatToman(plan->price));
    // The signal carries no plan, so the listener has to know which one is selected.
    m_pay->setAction([this] { emit payRequested(); });
}

void GiftForm::setBusy(bool busy)
{
    // Only the button changes: the fields are not locked here, so their text may differ later from
    // what it was at the click.
    m_pay->setLoading(busy);
}

} // namespace tarovel
