/*
 * Builds the application form for an organisation panel, headed by a wallet notice that decides
 * whether it can be sent. setView passes the balance and the minimum to showWallet, which shows
 * either the success notice or an OrgWalletNotice with the missing amount, and gives the submit
 * button its action only in the first case. That action runs submit, which shows the first problem
 * it finds or hands the trimmed texts to the callback. The rows of orgRequestFields and the
 * editors in m_fields share one index order, on which lookup and checks rely.
 */
#include "org_request_form.h"

#include "client/core/persian_format.h"
#include "client/store/card_content.h"
#include "client/ui/field_label.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/meter_bar.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_card.h"
#include "client/ui/text_area.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace tarovel {

namespace {

namespace st = tokens::orgForms;

// Enter moves the focus from code, which the page's scroll area does not
// follow as it follows Tab: bring the field and its label into view.
void focusAndReveal(QWidget *next)
{
    // With the Tab reason a QLineEdit also selects its text, as it does when the user tabs into
    // it.
    next->setFocus(Qt::TabFocusReason);
    // Climbs to the nearest scroll area and stops there; with none around, the focus still moves
    // and nothing scrolls.
    for (QWidget *w = next->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(next, 0, st::revealMargin);
            return;
        }
    }
}

namespace wn = tokens::orgForms::walletNotice;

const QString kTitle = QStringLiteral("درخواست پنل سازمانی");
const QString kEnough = QStringLiteral("موجودی کیف پول شما برای ثبت درخواست کافی است.");
const QString kUsageKey = QStringLiteral("usage");
const QString kUsageLabel = QStringLiteral("کاربرد موردنظر سازمان");
const QString kUsageHint = QStringLiteral("سرویس\u200cهای موردنیاز، تعداد کاربران و نوع استفاده را شرح دهید.");
const QString kSubmit = QStringLiteral("ثبت درخواست");
// Set around a field's label, so the message names the field that is empty.
const QString kMissingLead = QStringLiteral("لطفاً «");
const QString kMissingEnd = QStringLiteral("» را وارد کنید.");
const QString kUsageShort = QStringLiteral("لطفاً کاربرد موردنظر سازمان را کامل\u200cتر شرح دهید.");
// UTF-16 units of the trimmed text, one per Persian or Latin letter.
constexpr qsizetype kUsageLeast = 20;

const QString kShortfallEnd = QStringLiteral(" شارژ دیگر لازم است");
const QString kExplainLead = QStringLiteral("برای ثبت درخواست، کیف پول باید دست\u200cکم ");
const QString kExplainEnd = QStringLiteral(" موجودی داشته باشد. این مبلغ مال خودتان می\u200cماند و هزینهٔ "
                                           "اکانت\u200cهای سازمانی از آن پرداخت می\u200cشود.");
const QString kBarName = QStringLiteral("موجودی کیف پول نسبت به حداقل لازم");
const QString kOf = QStringLiteral(" از ");
const QString kBalanceLead = QStringLiteral("موجودی فعلی: ");
const QString kMinimumLead = QStringLiteral("حداقل لازم: ");
const QString kTopUp = QStringLiteral("شارژ کیف پول");
// A balance above 0 stays visible on the bar.
constexpr qreal kLeastShownProgress = 0.03;

// ASCII digits only; Persian and Arabic-Indic digits, which a Persian keyboard
// types, become their ASCII value and everything else is dropped.
class DigitsValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // Rewrites the input instead of refusing it, so a pasted "12-34" ends as 1234 and is not lost
    // whole. The answer is Acceptable even for an empty result; whether a field must be filled is
    // left to submit.
    State validate(QString &input, int &pos) const override
    {
        QString kept;
        int keptBeforeCaret = 0;
        for (int i = 0; i < input.size(); ++i) {
            const int digit = input.at(i).digitValue();
            if (digit < 0 || digit > 9)
                continue;
            kept.append(QChar(u'0' + digit));
            // Counts the kept digits left of the caret, so the caret moves back with the text:
            // "a12b" with the caret at 3 becomes "12" with the caret at 2.
            if (i < pos)
                ++keptBeforeCaret;
        }
        input = kept;
        pos = keptBeforeCaret;
        return Acceptable;
    }
};

// A hint only suggests a layout to an on-screen keyboard and does not limit what gets in; for
// numbers DigitsValidator does that.
Qt::InputMethodHints hintsFor(OrgRequestField::Keyboard keyboard)
{
    using Keyboard = OrgRequestField::Keyboard;
    constexpr Qt::InputMethodHints plainLatin = Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;
    switch (keyboard) {
    case Keyboard::text: return Qt::ImhNone;
    case Keyboard::number: return Qt::ImhDigitsOnly;
    case Keyboard::phone: return Qt::ImhDialableCharactersOnly;
    case Keyboard::email: return Qt::ImhEmailCharactersOnly | plainLatin;
    case Keyboard::url: return Qt::ImhUrlCharactersOnly | plainLatin;
    }
    // Needed for a value outside the cases. The switch has no default, so a compiler can warn
    // about a keyboard kind added without one.
    return Qt::ImhNone;
}

QLineEdit *makeField(const OrgRequestField &row, const QString &text)
{
    auto *field = new QLineEdit;
    field->setObjectName(row.key);
    field->setFont(KitLabel::kitFont(st::field));
    field->setMaxLength(row.maxLength);
    field->setInputMethodHints(hintsFor(row.keyboard));
    if (row.keyboard == OrgRequestField::Keyboard::number)
        field->setValidator(new DigitsValidator(field));
    // A direction set on the widget itself wins over the inherited one, so numbers and addresses
    // run left to right even where the page runs the other way.
    if (row.leftToRight)
        field->setLayoutDirection(Qt::LeftToRight);
    field->setAccessibleName(row.label);
    // The text goes in last, so a stored value meets the same length limit and digit filter as
    // typed text.
    field->setText(text);
    return field;
}

// "label" followed by the amount in bold.
KitLabel *makeAmountLine(const QString &label, qint64 amount)
{
    const QString figure = formatToman(amount);
    KitLabel *line = makeKitLabel(label + figure, wn::amounts, nullptr, &AppPalette::textMuted);
    // The bold run begins where the label ends and spans the figure, so both sizes must come from
    // the very strings joined above.
    line->setWeightRuns({{{int(label.size()), int(figure.size())}, tokens::weight::heavy}});
    return line;
}

} // namespace

// The order here is the order on screen and of the checks. Each key names the editor, finds the
// earlier text and labels the value sent, so renaming one changes all three.
const QList<OrgRequestField> &orgRequestFields()
{
    using Keyboard = OrgRequestField::Keyboard;
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<OrgRequestField> fields{
        {QStringLiteral("name"), QStringLiteral("نام سازمان / شرکت"), Keyboard::text, true, 80, false},
        {QStringLiteral("nationalId"), QStringLiteral("شناسهٔ ملی / شمارهٔ ثبت"), Keyboard::number, true, 20, true},
        {QStringLiteral("field"), QStringLiteral("حوزهٔ فعالیت"), Keyboard::text, true, 80, false},
        {QStringLiteral("city"), QStringLiteral("شهر"), Keyboard::text, true, 40, false},
        {QStringLiteral("contactName"), QStringLiteral("نام مسئول"), Keyboard::text, true, 60, false},
        {QStringLiteral("contactRole"), QStringLiteral("سمت مسئول"), Keyboard::text, true, 60, false},
        {QStringLiteral("contactTel"), QStringLiteral("شمارهٔ تماس"), Keyboard::phone, true, 20, true},
        {QStringLiteral("headcount"), QStringLiteral("تعداد کاربران"), Keyboard::number, true, 6, true},
        {QStringLiteral("email"), QStringLiteral("ایمیل (اختیاری)"), Keyboard::email, false, 100, true},
        {QStringLiteral("website"), QStringLiteral("وب\u200cسایت (اختیاری)"), Keyboard::url, false, 100, true},
    };
    return fields;
}

// ---- OrgWalletNotice --------------------------------------------------------

OrgWalletNotice::OrgWalletNotice(qint64 balance, qint64 minimum, qint64 shortfall, std::function<void()> onTopUp,
                                 QWidget *parent)
    : QWidget(parent)
    , m_topUp(new PanelButton(kTopUp, PanelButtonVariant::primary, PanelButtonSize::md))
{
    // The widgets below are made without a parent; this layout gives them one, and with it an
    // owner.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(wn::padding, wn::padding, wn::padding, wn::padding);
    column->setSpacing(0);

    auto *icon = new IconBox(Icon::accountBalanceWallet, wn::iconSide);
    icon->setFill([](const AppPalette &p) { return withAlpha(p.warning, tokens::toneFill::alpha); });
    icon->setIconColor(paletteSlot(&AppPalette::warning));
    KitLabel *headline = makeKitLabel(formatToman(shortfall) + kShortfallEnd, wn::headline, nullptr);
    headline->setObjectName(QStringLiteral("walletShortfall"));
    KitLabel *explanation =
        makeKitLabel(kExplainLead + formatToman(minimum) + kExplainEnd, wn::explanation, nullptr, &AppPalette::textMuted);
    explanation->setLineHeight(wn::explanationLineHeight);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(wn::headlineGap);
    texts->addWidget(headline);
    texts->addWidget(explanation);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(wn::iconGap);
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addLayout(texts, 1);
    column->addLayout(head);

    auto *bar = new MeterBar(wn::barHeight, paletteSlot(&AppPalette::warning));
    bar->setObjectName(QStringLiteral("walletBar"));
    // The bar draws the capped share while its text gives the true amounts: 5 of 1000 is drawn as
    // 3%, yet named as 5 of 1000.
    bar->setFraction(progress(balance, minimum));
    bar->setAccessibleName(kBarName);
    bar->setValueText(formatToman(balance) + kOf + formatToman(minimum));
    column->addSpacing(wn::barGap);
    column->addWidget(bar);

    KitLabel *balanceLine = makeAmountLine(kBalanceLead, balance);
    balanceLine->setObjectName(QStringLiteral("walletBalance"));
    KitLabel *minimumLine = makeAmountLine(kMinimumLead, minimum);
    minimumLine->setObjectName(QStringLiteral("walletMinimum"));
    minimumLine->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
    auto *amounts = new QHBoxLayout;
    amounts->setContentsMargins(0, 0, 0, 0);
    amounts->setSpacing(wn::amountsSpacing);
    amounts->addWidget(balanceLine);
    amounts->addStretch(1);
    amounts->addWidget(minimumLine);
    column->addSpacing(wn::amountsGap);
    column->addLayout(amounts);

    m_topUp->setObjectName(QStringLiteral("walletTopUp"));
    // The key is fixed, so the button of a rebuilt notice carries the same one as the button it
    // replaces.
    m_topUp->setProperty("focusKey", QStringLiteral("org:request:topUp"));
    m_topUp->setIcon(Icon::accountBalanceWallet);
    m_topUp->setExpand(true);
    m_topUp->setAction(std::move(onTopUp));
    column->addSpacing(wn::topUpGap);
    column->addWidget(m_topUp);
}

// A fraction from 0 to 1. With a minimum of 200, a balance of 50 gives 0.25, 300 gives 1, 1 gives
// 0.03 in place of 0.005, and 0 or less gives 0.
qreal OrgWalletNotice::progress(qint64 balance, qint64 minimum)
{
    // Keeps a zero or negative minimum out of the division; the bar then stays empty.
    if (minimum < 1)
        return 0;
    const qreal share = std::clamp(qreal(balance) / qreal(minimum), 0.0, 1.0);
    return balance > 0 ? std::max(share, kLeastShownProgress) : share;
}

void OrgWalletNotice::paintEvent(QPaintEvent *)
{
    // Read at each paint, so a repaint after a palette change uses the new colour.
    const QColor warning = AppPalette::current().warning;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half its width of inset keeps the outer half of the border
    // inside the widget.
    constexpr qreal inset = tokens::hairline::width / 2.0;
    p.setPen(QPen(withAlpha(warning, wn::borderAlpha), tokens::hairline::width));
    p.setBrush(withAlpha(warning, wn::fillAlpha));
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), wn::cornerRadius, wn::cornerRadius);
}

// ---- OrgRequestForm ---------------------------------------------------------

OrgRequestForm::OrgRequestForm(const OrgView &view, Submit onSubmit, TopUp onTopUp, QWidget *parent)
    : QWidget(parent)
    , m_onSubmit(std::move(onSubmit))
    , m_onTopUp(std::move(onTopUp))
    , m_usage(new TextArea(st::usageMinLines, st::usageMaxLines, st::usageMaxLength))
    , m_noticeColumn(new QVBoxLayout)
    , m_enough(new NoticeBox(Tone::success, kEnough))
    , m_errorBlock(new QWidget)
    , m_errorBox(new NoticeBox(Tone::danger))
    , m_submit(new PanelButton(kSubmit, PanelButtonVariant::primary, PanelButtonSize::md))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new PanelCard(CardVariant::normal);
    outer->addWidget(card);
    // Inside the card's padding, so the submit button's glow is not cut.
    QVBoxLayout *column = setPaddedContent(*card, st::cardPadding);

    column->addWidget(makeKitLabel(kTitle, st::title, nullptr));
    column->addSpacing(st::titleGap);

    m_noticeColumn->setContentsMargins(0, 0, 0, 0);
    m_noticeColumn->setSpacing(0);
    m_enough->setObjectName(QStringLiteral("walletEnough"));
    // This notice stays for the form's whole life and is only shown or hidden; showWallet adds and
    // removes the other one in the same column, so the fields below keep their place.
    m_noticeColumn->addWidget(m_enough);
    column->addLayout(m_noticeColumn);
    column->addSpacing(st::noticeGap);

    // Texts of an earlier application fill the fields; without an org they start empty. The lambda
    // holds view by reference, so it must not be kept past the constructor.
    const auto textOf = [&view](const QString &key) { return view.org ? view.org->formText(key) : QString(); };
    for (const OrgRequestField &row : orgRequestFields()) {
        // The first field already has the notice gap above it.
        if (!m_fields.isEmpty())
            column->addSpacing(st::fieldGap);
        QLineEdit *field = makeField(row, textOf(row.key));
        column->addWidget(new FieldLabel(row.label));
        column->addWidget(field);
        // Appended in table order; field() and submit() find an editor by its row's index.
        m_fields << field;
    }

    m_usage->setObjectName(kUsageKey);
    m_usage->edit()->setFont(KitLabel::kitFont(st::field));
    m_usage->edit()->setAccessibleName(kUsageLabel);
    m_usage->setPlaceholderText(kUsageHint);
    m_usage->setText(textOf(kUsageKey));
    column->addSpacing(st::fieldGap);
    column->addWidget(new FieldLabel(kUsageLabel));
    column->addWidget(m_usage);

    // Enter goes on to the next field, the last one-line field to the usage text.
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        QWidget *next = i + 1 < m_fields.size() ? static_cast<QWidget *>(m_fields.at(i + 1)) : m_usage->edit();
        // With next as the context object the connection ends when next is destroyed, so the
        // lambda cannot run on a dead pointer.
        connect(m_fields.at(i), &QLineEdit::returnPressed, next, [next] { focusAndReveal(next); });
    }

    // The notice paints its whole rectangle: its gap is a block around it.
    m_errorBox->setObjectName(QStringLiteral("requestError"));
    auto *errorColumn = new QVBoxLayout(m_errorBlock);
    errorColumn->setContentsMargins(0, st::errorGap, 0, 0);
    errorColumn->addWidget(m_errorBox);
    // Hidden as a block, so the gap goes with the message while there is no error.
    m_errorBlock->hide();
    column->addWidget(m_errorBlock);

    m_submit->setObjectName(QStringLiteral("requestSubmit"));
    m_submit->setProperty("focusKey", QStringLiteral("org:request:submit"));
    m_submit->setExpand(true);
    column->addSpacing(st::submitGap);
    column->addWidget(m_submit);

    // Comes last because showWallet works on the notice column and the submit button set up above;
    // until it runs, the button has no action.
    setView(view);
}

// Takes over only the wallet figures. The fields are filled once, in the constructor, so what the
// user has typed survives a reload of the view.
void OrgRequestForm::setView(const OrgView &view)
{
    showWallet(view.wallet, view.minWallet);
}

void OrgRequestForm::showWallet(qint64 wallet, qint64 minimum)
{
    // A view with unchanged figures leaves the notice, its button and the focus alone.
    const std::pair figures{wallet, minimum};
    if (m_shownWallet == figures)
        return;
    m_shownWallet = figures;
    const qint64 shortfall = minimum - wallet;
    // An exact balance is enough: with a minimum of 500, a wallet of 500 gives a shortfall of 0
    // and 700 gives -200, while 499 gives 1 and asks for a top-up.
    const bool enough = shortfall < 1;

    // Must be read before the old notice is hidden, since hiding it takes the focus from its
    // button.
    const bool refocus = m_walletNotice && m_walletNotice->topUpButton()->hasFocus();
    if (m_walletNotice) {
        m_noticeColumn->removeWidget(m_walletNotice);
        // Hiding takes the notice off the screen at once, while deleteLater keeps its button alive
        // until the event loop runs again, should this call come from inside that button's own
        // action.
        m_walletNotice->hide();
        m_walletNotice->deleteLater();
        m_walletNotice = nullptr;
    }
    m_enough->setVisible(enough);
    if (!enough) {
        // The callback gets the missing amount, not the minimum. The value is captured by copy and
        // cannot go stale, because changed figures build a new notice.
        m_walletNotice = new OrgWalletNotice(wallet, minimum, shortfall, [this, shortfall] {
            if (m_onTopUp)
                m_onTopUp(shortfall);
        });
        m_walletNotice->setObjectName(QStringLiteral("walletNotice"));
        m_noticeColumn->addWidget(m_walletNotice);
        // Lets a keyboard user stay on the top-up button across the rebuild; once the balance is
        // enough there is no such button to take the focus.
        if (refocus)
            m_walletNotice->topUpButton()->setFocus(Qt::TabFocusReason);
    }

    // submit() does not look at the balance itself, so taking the action away is what holds back
    // an application with too little in the wallet.
    if (enough)
        m_submit->setAction([this] { submit(); });
    else
        m_submit->clearAction();
}

// Touches only the submit button; the fields and the top-up button stay as they are.
void OrgRequestForm::setBusy(bool busy)
{
    m_submit->setLoading(busy);
}

// Gives null for an unknown key, and also for "usage", whose editor is not in the table and comes
// from usageField().
QLineEdit *OrgRequestForm::field(const QString &key) const
{
    const QList<OrgRequestField> &rows = orgRequestFields();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).key == key)
            return m_fields.at(i);
    }
    return nullptr;
}

QPlainTextEdit *OrgRequestForm::usageField() const
{
    return m_usage->edit();
}

PanelButton *OrgRequestForm::submitButton() const
{
    return m_submit;
}

// Null while the balance is enough. A change of figures replaces the notice, so callers should ask
// again and not keep the pointer.
OrgWalletNotice *OrgRequestForm::walletNotice() const
{
    return m_walletNotice;
}

const std::optional<QString> &OrgRequestForm::error() const
{
    return m_error;
}

void OrgRequestForm::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    if (m_error)
        m_errorBox->setText(*m_error);
    // Clearing leaves the last text in the hidden box; the next error overwrites it before the
    // block is shown.
    m_errorBlock->setVisible(m_error.has_value());
}

// Stops at the first failing check, so one message shows at a time and the topmost empty field is
// named first.
void OrgRequestForm::submit()
{
    const QList<OrgRequestField> &rows = orgRequestFields();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Trimming makes a field of spaces count as empty; the optional rows, email and website,
        // pass without a text.
        if (rows.at(i).required && m_fields.at(i)->text().trimmed().isEmpty()) {
            setError(kMissingLead + rows.at(i).label + kMissingEnd);
            return;
        }
    }
    const QString usage = m_usage->text().trimmed();
    // Spaces at the ends do not count toward the length: 19 units after trimming are refused, 20
    // pass.
    if (usage.size() < kUsageLeast) {
        setError(kUsageShort);
        return;
    }
    // Cleared only after all checks have passed, and before the callback, so an error the callback
    // sets is not wiped.
    setError(std::nullopt);

    QList<std::pair<QString, QString>> fields;
    // Optional rows left blank are handed over as empty texts, so the list has the same 11 pairs
    // each time: the ten rows in table order, then the usage text.
    for (qsizetype i = 0; i < rows.size(); ++i)
        fields.append({rows.at(i).key, m_fields.at(i)->text().trimmed()});
    fields.append({kUsageKey, usage});
    if (m_onSubmit)
        m_onSubmit(std::move(fields));
}

} // namespace tarovel
