// The organisation's forms: the request form and its wallet notice, the text
// prompt, the member access editor and the account purchase form. They only
// collect and check input and hand it to their callbacks.

#include "client/core/persian_format.h"
#include "client/org/member_access_editor.h"
#include "client/org/org_account_purchase_form.h"
#include "client/org/org_request_form.h"
#include "client/org/text_prompt_form.h"
#include "client/ui/kit_label.h"
#include "client/ui/meter_bar.h"
#include "client/ui/notice_box.h"
#include "client/ui/option_tile.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_sheet.h"
#include "client/ui/panel_switch.h"
#include "client/ui/shown_text.h"
#include "client/ui/two_column_layout.h"
#include "client/ui/window_layers.h"
#include "tests/support/backdrop.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tarovel;

namespace {

// Upper bound for the QTRY waits. They end as soon as their condition holds, so the full five
// seconds pass only when a test is failing.
constexpr int kWaitMs = 5000;
constexpr qint64 kMinWallet = 500000;

using Fields = QList<std::pair<QString, QString>>;

// The order in which a submitted form must list its texts: the ten one-line fields first, the
// usage text last.
const QStringList kKeys{"name",        "nationalId",  "field",     "city",  "contactName", "contactRole",
                        "contactTel",  "headcount",   "email",     "website", "usage"};
// A usage text that passes the check: well over 20 characters, with no blanks at either end, so
// its trimmed form equals itself and can be compared directly after a submit.
const QString kUsageOk = QStringLiteral("سرویس گفتگو برای ده نفر از تیم پشتیبانی");

// Builds the state a form is opened with. An empty form leaves view.org unset, as for someone who
// has not applied before; anything else becomes the saved answers of a rejected organisation.
// Bytes that are not valid JSON would give an organisation with an empty form, not a missing one.
OrgView viewOf(qint64 wallet, const QByteArray &form = {}, qint64 minWallet = kMinWallet)
{
    OrgView view;
    view.enabled = true;
    view.minWallet = minWallet;
    view.wallet = wallet;
    if (!form.isEmpty()) {
        OrgInfo org;
        org.name = QStringLiteral("شرکت نمونه");
        org.status = QStringLiteral("rejected");
        org.form = QJsonDocument::fromJson(form).object();
        view.org = org;
    }
    return view;
}

// A form of its own with what its callbacks received.
struct RequestRig
{
    // Lists rather than a last value, so a test can also see that a callback ran once, twice or
    // not at all.
    QList<Fields> submitted;
    QList<qint64> topUps;
    // Declared after the two lists and so destroyed before them: the callbacks write into the
    // lists and must not outlive them.
    std::unique_ptr<OrgRequestForm> form;

    // The callbacks hold this rig's address, so a rig has to stay where it was built. Moving one
    // would leave its form writing into the old object.
    explicit RequestRig(const OrgView &view)
        : form(std::make_unique<OrgRequestForm>(
              view, [this](Fields fields) { submitted << fields; }, [this](qint64 amount) { topUps << amount; }))
    {
        // Set on the form so that its fields inherit it; the direction check in
        // fieldsTakeTheirKeyboardAndLength relies on this for the rows that are not left to right.
        form->setLayoutDirection(Qt::RightToLeft);
    }

    // Sets only the fields named in the map and leaves the others as they are. setText does not
    // run a field's validator, unlike the typing that type() imitates, so values given here must
    // already be well formed.
    void fill(const QVariantMap &values)
    {
        for (auto it = values.begin(); it != values.end(); ++it) {
            // The usage text is a multi-line box with its own accessor; the other keys name
            // one-line fields.
            if (it.key() == QLatin1String("usage"))
                form->usageField()->setPlainText(it.value().toString());
            else
                form->field(it.key())->setText(it.value().toString());
        }
    }

    // Both notices are of the same class, so they are told apart by object name. Renaming either
    // object in the form makes these return null.
    NoticeBox *errorBox() const { return form->findChild<NoticeBox *>(QStringLiteral("requestError")); }
    NoticeBox *enoughNotice() const { return form->findChild<NoticeBox *>(QStringLiteral("walletEnough")); }
};

// A complete, valid application without the two optional rows, email and website. Tests take a
// copy and spoil one value, so that the expected error can come from that value alone.
QVariantMap allRequired()
{
    return {{"name", "شرکت نمونه"},  {"nationalId", "10101010"},   {"field", "آموزش"},
            {"city", "تهران"},       {"contactName", "سینا نمونه"}, {"contactRole", "مدیر"},
            {"contactTel", "02188888888"}, {"headcount", "25"}, {"usage", kUsageOk}};
}

// The message for an empty required field, built around the label the user sees and not around the
// field's key.
QString missing(const QString &label)
{
    return QStringLiteral("لطفاً «") + label + QStringLiteral("» را وارد کنید.");
}

// One message serves both a short usage text and a blank one. The zero-width non-joiner is part of
// the text, and the comparison is exact.
const QString kUsageShort = QStringLiteral("لطفاً کاربرد موردنظر سازمان را کامل\u200cتر شرح دهید.");

// The order matters: the access tests address these by index, 0 for chat, 1 for images and 2 for
// files. "voice" is left out of the list because the rows use it as a key the editor has no switch
// for.
QList<OrgFeature> features()
{
    return {{"chat", "گفت\u200cوگو", "پرسیدن و دریافت پاسخ"},
            {"images", "ساخت تصویر", "تصویرسازی از روی متن"},
            {"files", "بارگذاری فایل", "پیوست کردن سند و تصویر"}};
}

OrgPlan plan(const QString &id, const QString &name, qint64 price, qint64 memberPrice, qint64 seats)
{
    OrgPlan p;
    p.id = id;
    p.productName = name;
    p.type = QStringLiteral("chat");
    p.price = price;
    p.memberPrice = memberPrice;
    p.seats = seats;
    return p;
}

// Collects the label texts a user would see, in the order of the widget tree. Empty and hidden
// labels are left out.
QStringList texts(const QWidget *widget)
{
    QStringList found;
    for (const KitLabel *label : widget->findChildren<KitLabel *>()) {
        // Visibility is asked relative to the window, so this also works on a form that has not
        // been shown; isVisible() would be false for every label there.
        if (label->isVisibleTo(widget->window()) && !label->text().isEmpty())
            found << label->text();
    }
    return found;
}

// Typed key by key, as a keyboard of any layout sends its characters.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The character travels as the event's text with an unknown key code, so no keyboard
        // layout is involved. One event for each character lets a field refuse one and still take
        // the next, where a paste would be judged as a whole.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A null point means the middle of the widget. QPoint(0, 0) is null as well, so the top left
// corner cannot be asked for.
void click(QWidget *widget, QPoint at = {})
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the test of the same name, which then runs once for each row and reads its values with
// QFETCH. Each test builds its own forms, so no row depends on what an earlier one left behind.
class TestOrgForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after every test and every data row, even when a failed check has returned early, so
    // the theme renderScreens applies is reset here and not at that test's end.
    void cleanup() { testsupport::resetTheme(); }

    void prefill_data();
    void prefill();
    void fieldsTakeTheirKeyboardAndLength();
    void enterMovesToTheNextField();
    void validation_data();
    void validation();
    void submitsElevenTrimmedTextsInOrder();
    void walletNotice_data();
    void walletNotice();
    void progress_data();
    void progress();
    void setViewKeepsTypedText();
    void busyShowsLoadingAndHoldsTaps();

    void textPrompt_data();
    void textPrompt();
    void textPromptLimitsAndLines();

    void accessEditor_data();
    void accessEditor();
    void accessSwitchAnswersKeys();

    void purchaseSummary_data();
    void purchaseSummary();
    void purchaseSelection();
    void serverTextsAreBounded();

    void renderScreens();
};

// ---- the request form -------------------------------------------------------

void TestOrgForms::prefill_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");

    // The server may send a JSON number here; the field must show its plain digits.
    QTest::newRow("number by its digits") << QByteArray(R"({"headcount": 25})") << "headcount" << "25";
    QTest::newRow("null is empty") << QByteArray(R"({"headcount": null})") << "headcount" << "";
    QTest::newRow("missing key is empty") << QByteArray(R"({"name": "x"})") << "city" << "";
    // Prefilled text keeps its blanks. Trimming belongs to the submit, see
    // submitsElevenTrimmedTextsInOrder.
    QTest::newRow("text as sent") << QByteArray(R"({"name": " شرکت نمونه "})") << "name" << " شرکت نمونه ";
    QTest::newRow("usage too") << QByteArray(R"({"usage": "گفتگو"})") << "usage" << "گفتگو";
    // Empty bytes make viewOf leave out the organisation altogether, which is a different path
    // from a form that lacks the key.
    QTest::newRow("no org") << QByteArray() << "headcount" << "";
}

void TestOrgForms::prefill()
{
    QFETCH(QByteArray, form);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    RequestRig rig(viewOf(0, form));
    const QString text =
        key == QLatin1String("usage") ? rig.form->usageField()->toPlainText() : rig.form->field(key)->text();
    QCOMPARE(text, shown);
}

void TestOrgForms::fieldsTakeTheirKeyboardAndLength()
{
    RequestRig rig(viewOf(0));
    const QList<OrgRequestField> &rows = orgRequestFields();
    // Ten rows, because the usage text is not among them; with it the submit sends eleven texts.
    QCOMPARE(rows.size(), 10);
    for (const OrgRequestField &row : rows) {
        QLineEdit *field = rig.form->field(row.key);
        QVERIFY2(field, qPrintable(row.key));
        QCOMPARE(field->maxLength(), row.maxLength);
        // Rows marked left to right must override the direction inherited from the form.
        QCOMPARE(field->layoutDirection(), row.leftToRight ? Qt::LeftToRight : Qt::RightToLeft);
        // A validator belongs to the number rows and to no other, so this fails both when one is
        // missing and when one is added elsewhere.
        QCOMPARE(field->validator() != nullptr, row.keyboard == OrgRequestField::Keyboard::number);
    }
    // Input hints are flags, so the one in question is masked out before comparing; other hints on
    // the same field do not disturb the check.
    QCOMPARE(rig.form->field("contactTel")->inputMethodHints() & Qt::ImhDialableCharactersOnly,
             Qt::ImhDialableCharactersOnly);
    QCOMPARE(rig.form->field("email")->inputMethodHints() & Qt::ImhEmailCharactersOnly, Qt::ImhEmailCharactersOnly);
    QCOMPARE(rig.form->field("website")->inputMethodHints() & Qt::ImhUrlCharactersOnly, Qt::ImhUrlCharactersOnly);

    // Digits of any script become ASCII; nothing else gets in; the length holds.
    QLineEdit *headcount = rig.form->field("headcount");
    // Traced: the Persian 1 and the Arabic 2 become 1 and 2, the letter is refused, 3 stays, the
    // blank, the minus and the dot are refused, and 4, 5 and the Persian 6 complete 123456. The 7
    // is then turned away because the field is full at six.
    type(headcount, QStringLiteral("۱٢a3 -4.5۶7"));
    QCOMPARE(headcount->text(), QStringLiteral("123456"));

    // The usage text keeps 1500 characters of a longer paste.
    QPlainTextEdit *usage = rig.form->usageField();
    // The first insert fits whole. The second starts at 1400 and crosses the limit, so 100 of its
    // 300 letters stay: the overflow is cut off its end, and what was there before is kept.
    usage->insertPlainText(QString(1400, u'ب'));
    usage->insertPlainText(QString(300, u'پ'));
    QCOMPARE(usage->toPlainText().size(), 1500);
    QCOMPARE(usage->toPlainText(), QString(1400, u'ب') + QString(100, u'پ'));
    QCOMPARE(usage->placeholderText(),
             QStringLiteral("سرویس\u200cهای موردنیاز، تعداد کاربران و نوع استفاده را شرح دهید."));
}

// In a page shorter than the form, as on a phone: each field Enter reaches
// comes into view, as Tab would bring it.
void TestOrgForms::enterMovesToTheNextField()
{
    RequestRig rig(viewOf(0));
    QScrollArea area;
    area.setWidgetResizable(true);
    // Too low for the whole form, so the later fields begin outside the view and inView can only
    // hold once the area has scrolled.
    area.resize(420, 300);
    // The scroll area takes ownership of its widget, hence the release; keeping it in the rig too
    // would delete it twice. From here on rig.form is null and the local pointer has to be used,
    // while the rig's lists still receive the callbacks.
    area.setWidget(rig.form.release());
    auto *form = qobject_cast<OrgRequestForm *>(area.widget());
    area.show();
    // Active and not merely exposed, since keyboard focus needs the active window.
    QVERIFY(QTest::qWaitForWindowActive(&area));
    // Maps the widget into the viewport's coordinates and asks for all of it, so a field that is
    // partly cut off counts as not in view.
    const auto inView = [&area](QWidget *w) {
        const QRect shown(w->mapTo(area.viewport(), QPoint()), w->size());
        return area.viewport()->rect().contains(shown);
    };
    const QList<OrgRequestField> &rows = orgRequestFields();
    form->field(rows.first().key)->setFocus();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), form->field(rows.at(i).key), kWaitMs);
        // The first field is left out because setFocus brought the focus there, not Enter.
        if (i > 0)
            QVERIFY2(inView(form->field(rows.at(i).key)), qPrintable(rows.at(i).key));
        // Sent to whichever widget has the focus, which the check above has just shown to be row
        // i. On the last row this leads on to the usage text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), form->usageField(), kWaitMs);
    // Of a text box, the line with the cursor.
    const QRect cursor = form->usageField()->cursorRect().translated(form->usageField()->viewport()->pos());
    // cursorRect is relative to the text box's own inner viewport. It is shifted to the box first
    // and only then mapped to the scroll area.
    QVERIFY(area.viewport()->rect().contains(
        QRect(form->usageField()->mapTo(area.viewport(), cursor.topLeft()), cursor.size())));
    // Ten presses of Enter must only move along; none of them may send the form.
    QVERIFY(rig.submitted.isEmpty());
}

void TestOrgForms::validation_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("error");   // empty: accepted

    // With everything empty, only the first row in form order is reported.
    QTest::newRow("nothing typed") << QVariantMap{} << missing("نام سازمان / شرکت");
    QTest::newRow("name only: the national id comes next, not a later field")
        << QVariantMap{{"name", "شرکت نمونه"}} << missing("شناسهٔ ملی / شمارهٔ ثبت");
    QVariantMap blankName = allRequired();
    // A required field is judged after trimming, so blanks count the same as nothing.
    blankName["name"] = "   ";
    QTest::newRow("blanks are empty") << blankName << missing("نام سازمان / شرکت");
    QVariantMap noHeadcount = allRequired();
    noHeadcount.remove("headcount");
    QTest::newRow("the last required row") << noHeadcount << missing("تعداد کاربران");
    QVariantMap short19 = allRequired();
    // 19 letters with three blanks on each side are 25 characters as typed. Counting the untrimmed
    // text would let this through.
    short19["usage"] = QStringLiteral("  \n") + QString(19, u'ب') + QStringLiteral(" \t ");
    QTest::newRow("usage of 19 letters in blanks") << short19 << kUsageShort;
    QVariantMap enough20 = allRequired();
    // The other side of the limit: ten Latin and ten Persian letters make exactly 20 after
    // trimming, which is enough.
    enough20["usage"] = QStringLiteral("  \n") + QStringLiteral("abcdefghij") + QString(10, u'ب') + QStringLiteral("  ");
    QTest::newRow("usage of 20 letters in blanks") << enough20 << QString();
    QVariantMap blankUsage = allRequired();
    // Trimmed to nothing, the usage still gets its own message and not the one for an empty field.
    blankUsage["usage"] = QStringLiteral("                         ");
    QTest::newRow("usage of blanks") << blankUsage << kUsageShort;
    QTest::newRow("the optional ones may stay empty") << allRequired() << QString();
}

void TestOrgForms::validation()
{
    QFETCH(QVariantMap, values);
    QFETCH(QString, error);
    // Exactly the minimum, so that the submit button is on and the texts alone decide the outcome.
    RequestRig rig(viewOf(kMinWallet));
    rig.fill(values);
    click(rig.form->submitButton());
    // Accepted rows end here; what follows is only for rows that must be refused.
    if (error.isEmpty()) {
        QVERIFY(!rig.form->error());
        QCOMPARE(rig.submitted.size(), 1);
        QVERIFY(rig.errorBox()->isHidden() || !rig.errorBox()->isVisibleTo(rig.form.get()));
        return;
    }
    QCOMPARE(rig.form->error(), std::optional<QString>(error));
    // The form is not shown in this test, so isVisible() would be false whatever happened.
    // isVisibleTo tells what would be seen if the form were shown.
    QVERIFY(rig.errorBox()->isVisibleTo(rig.form.get()));
    QCOMPARE(rig.errorBox()->paragraph(), error);
    QVERIFY(rig.submitted.isEmpty());
}

void TestOrgForms::submitsElevenTrimmedTextsInOrder()
{
    RequestRig rig(viewOf(600000));
    // Blanks, tabs and line breaks go from both ends, but those inside the phone number stay. The
    // empty email and the blank website are still sent, as empty texts, so the receiver finds all
    // eleven keys.
    rig.fill({{"name", "  شرکت نمونه  "},
              {"nationalId", " 10101010 "},
              {"field", "\tآموزش "},
              {"city", " تهران"},
              {"contactName", "سینا نمونه "},
              {"contactRole", " مدیر "},
              {"contactTel", " 0218 888 8888 "},
              {"headcount", "25"},
              {"email", ""},
              {"website", "   "},
              {"usage", QStringLiteral("\n  ") + kUsageOk + QStringLiteral("  \n")}});
    click(rig.form->submitButton());
    QCOMPARE(rig.submitted.size(), 1);
    const Fields expected{{"name", "شرکت نمونه"},     {"nationalId", "10101010"},
                          {"field", "آموزش"},         {"city", "تهران"},
                          {"contactName", "سینا نمونه"}, {"contactRole", "مدیر"},
                          {"contactTel", "0218 888 8888"}, {"headcount", "25"},
                          {"email", ""},              {"website", ""},
                          {"usage", kUsageOk}};
    QCOMPARE(rig.submitted.first(), expected);
    // The keys are compared with kKeys as well, so the order is held to one list and not just to
    // the literal above.
    QStringList keys;
    for (const auto &[key, text] : rig.submitted.first())
        keys << key;
    QCOMPARE(keys, kKeys);

    // A fault shown first is cleared by the press that succeeds.
    rig.form->field("city")->clear();
    click(rig.form->submitButton());
    QCOMPARE(rig.form->error(), std::optional<QString>(missing("شهر")));
    rig.form->field("city")->setText("تهران");
    click(rig.form->submitButton());
    QVERIFY(!rig.form->error());
    QVERIFY(!rig.errorBox()->isVisibleTo(rig.form.get()));
    // Two and not three: the press with the empty city sent nothing.
    QCOMPARE(rig.submitted.size(), 2);
}

void TestOrgForms::walletNotice_data()
{
    QTest::addColumn<qint64>("wallet");
    QTest::addColumn<bool>("lacking");
    // Read only in the rows where the wallet falls short; the 0.0 of the last two rows is a
    // filler.
    QTest::addColumn<qreal>("bar");

    QTest::newRow("empty wallet") << qint64(0) << true << 0.0;
    QTest::newRow("0.02 of the minimum is shown as 0.03") << qint64(10000) << true << 0.03;
    QTest::newRow("half") << qint64(250000) << true << 0.5;
    QTest::newRow("negative balance") << qint64(-20000) << true << 0.0;
    // Equality is enough: with exactly the minimum there is no notice and the button is on.
    QTest::newRow("exactly the minimum") << kMinWallet << false << 0.0;
    QTest::newRow("above the minimum") << qint64(600000) << false << 0.0;
}

void TestOrgForms::walletNotice()
{
    QFETCH(qint64, wallet);
    QFETCH(bool, lacking);
    QFETCH(qreal, bar);
    RequestRig rig(viewOf(wallet));
    // All texts are valid, so whether the press below gets through depends on the wallet alone.
    rig.fill(allRequired());
    OrgWalletNotice *notice = rig.form->walletNotice();
    // The two notices work differently: this one exists only while the wallet falls short, whereas
    // the "enough" box is there in either case and is hidden or shown.
    QCOMPARE(notice != nullptr, lacking);
    QCOMPARE(rig.enoughNotice()->isVisibleTo(rig.form.get()), !lacking);
    QCOMPARE(rig.form->submitButton()->isEnabled(), !lacking);
    // Pressed even when it is off, to prove that a disabled button really sends nothing.
    click(rig.form->submitButton());
    QCOMPARE(rig.submitted.size(), lacking ? 0 : 1);
    if (!lacking) {
        QVERIFY(rig.enoughNotice()->tone() == Tone::success);
        QCOMPARE(rig.enoughNotice()->paragraph(), QStringLiteral("موجودی کیف پول شما برای ثبت درخواست کافی است."));
        return;
    }

    // A negative balance widens the gap: for -20000 the shortfall is 520000, more than the minimum
    // itself.
    const qint64 shortfall = kMinWallet - wallet;
    auto *meter = notice->findChild<MeterBar *>();
    QVERIFY(meter);
    QCOMPARE(meter->fraction(), bar);
    QCOMPARE(meter->height(), 10);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(meter);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("موجودی کیف پول نسبت به حداقل لازم"));
    // The spoken value carries the real amounts. At 10000 the bar is drawn at 0.03, yet a screen
    // reader still gets 10000 of 500000.
    QCOMPARE(accessible->text(QAccessible::Value), formatToman(wallet) + " از " + formatToman(kMinWallet));

    const QStringList shown = texts(notice);
    // The labels are joined into the failure message, so a changed wording can be read from the
    // log.
    QVERIFY2(shown.contains(formatToman(shortfall) + " شارژ دیگر لازم است"), qPrintable(shown.join('|')));
    QVERIFY(shown.contains(QStringLiteral("برای ثبت درخواست، کیف پول باید دست\u200cکم ") + formatToman(kMinWallet)
                           + QStringLiteral(" موجودی داشته باشد. این مبلغ مال خودتان می\u200cماند و هزینهٔ "
                                            "اکانت\u200cهای سازمانی از آن پرداخت می\u200cشود.")));
    QVERIFY(shown.contains("موجودی فعلی: " + formatToman(wallet)));
    QVERIFY(shown.contains("حداقل لازم: " + formatToman(kMinWallet)));

    PanelButton *topUp = notice->topUpButton();
    QCOMPARE(topUp->label(), QStringLiteral("شارژ کیف پول"));
    click(topUp);
    // The callback receives the missing amount, not the minimum, and exactly once.
    QCOMPARE(rig.topUps, QList<qint64>{shortfall});
}

void TestOrgForms::progress_data()
{
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qreal>("progress");

    QTest::newRow("nothing") << qint64(0) << qint64(500000) << 0.0;
    QTest::newRow("0.02 raised to 0.03") << qint64(10000) << qint64(500000) << 0.03;
    // 1 / 500000 is far below 0.03, so any balance above zero, however small, still gets a visible
    // piece of bar. Zero and negative balances stay at 0, as the other rows show.
    QTest::newRow("1 toman raised to 0.03") << qint64(1) << qint64(500000) << 0.03;
    QTest::newRow("0.04 as it is") << qint64(20000) << qint64(500000) << 0.04;
    // 600000 / 500000 would be 1.2; the result is capped at a full bar.
    QTest::newRow("above the minimum") << qint64(600000) << qint64(500000) << 1.0;
    // Without a positive minimum there is nothing to measure against, and a division by zero must
    // not be reached. The result is 0 even though the wallet has money.
    QTest::newRow("no minimum") << qint64(600000) << qint64(0) << 0.0;
    QTest::newRow("negative minimum") << qint64(600000) << qint64(-5) << 0.0;
    QTest::newRow("negative balance") << qint64(-20000) << qint64(500000) << 0.0;
    // The largest values on both sides: a formula that multiplied before dividing would overflow
    // here.
    QTest::newRow("the whole range") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max() << 1.0;
}

void TestOrgForms::progress()
{
    QFETCH(qint64, balance);
    QFETCH(qint64, minimum);
    QFETCH(qreal, progress);
    QCOMPARE(OrgWalletNotice::progress(balance, minimum), progress);
}

void TestOrgForms::setViewKeepsTypedText()
{
    RequestRig rig(viewOf(0, R"({"headcount": 25})"));
    rig.form->field("name")->setText("شرکت تازه");
    rig.form->usageField()->setPlainText(kUsageOk);
    // Becomes null once the notice is destroyed, so a new notice that happens to land on the same
    // address cannot pass for the old one below.
    QPointer<OrgWalletNotice> first = rig.form->walletNotice();
    QVERIFY(first);

    // An equal view leaves the notice as it is.
    rig.form->setView(viewOf(0, R"({"headcount": 25})"));
    QCOMPARE(rig.form->walletNotice(), first.data());

    // The wallet filled up meanwhile; the form from the same application stays.
    rig.form->setView(viewOf(600000, R"({"headcount": 99, "name": "دیگر"})"));
    QVERIFY(!rig.form->walletNotice());
    QVERIFY(rig.enoughNotice()->isVisibleTo(rig.form.get()));
    QVERIFY(rig.form->submitButton()->isEnabled());
    QCOMPARE(rig.form->field("name")->text(), QStringLiteral("شرکت تازه"));
    QCOMPARE(rig.form->field("headcount")->text(), QStringLiteral("25"));
    QCOMPARE(rig.form->usageField()->toPlainText(), kUsageOk);

    // The way back, this time with no organisation in the view: the notice is made anew, the
    // button goes off again and the typed name survives.
    rig.form->setView(viewOf(10000));
    QVERIFY(rig.form->walletNotice());
    QCOMPARE(rig.form->walletNotice()->findChild<MeterBar *>()->fraction(), 0.03);
    QVERIFY(!rig.enoughNotice()->isVisibleTo(rig.form.get()));
    QVERIFY(!rig.form->submitButton()->isEnabled());
    QCOMPARE(rig.form->field("name")->text(), QStringLiteral("شرکت تازه"));
}

void TestOrgForms::busyShowsLoadingAndHoldsTaps()
{
    RequestRig rig(viewOf(600000));
    rig.fill(allRequired());
    // Busy is a state of its own next to enabled: the button shows that it is loading and ignores
    // presses, which guards against sending the same application twice.
    rig.form->setBusy(true);
    QVERIFY(rig.form->submitButton()->isLoading());
    QVERIFY(!rig.form->submitButton()->isInteractive());
    click(rig.form->submitButton());
    QVERIFY(rig.submitted.isEmpty());

    rig.form->setBusy(false);
    QVERIFY(rig.form->submitButton()->isInteractive());
    click(rig.form->submitButton());
    QCOMPARE(rig.submitted.size(), 1);

    // A short wallet keeps the button off after the busy spell too.
    rig.form->setView(viewOf(0));
    rig.form->setBusy(true);
    rig.form->setBusy(false);
    QVERIFY(!rig.form->submitButton()->isEnabled());
}

// ---- the text prompt ----------------------------------------------------------

void TestOrgForms::textPrompt_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("typed");
    // What the callback receives. Blank input is passed on as an empty text and not held back, so
    // the receiver has to deal with it.
    QTest::addColumn<QString>("passed");

    QTest::newRow("one line of blanks") << 1 << "    " << "";
    QTest::newRow("one line, trimmed") << 1 << "  واحد فروش  " << "واحد فروش";
    QTest::newRow("one line, empty") << 1 << "" << "";
    QTest::newRow("six lines of blanks") << 6 << " \n  \n\t" << "";
    // Only the ends are trimmed. The line break between the two numbers stays, since it separates
    // the entries.
    QTest::newRow("six lines, trimmed, inner lines kept")
        << 6 << "\n 09123456789 سینا نمونه\n09351234567  \n" << "09123456789 سینا نمونه\n09351234567";
}

void TestOrgForms::textPrompt()
{
    QFETCH(int, lines);
    QFETCH(QString, typed);
    QFETCH(QString, passed);
    QStringList received;
    const QString hint = lines == 1 ? QString() : QStringLiteral("09123456789 سینا نمونه\n09351234567");
    TextPromptForm form({.initialText = typed, .buttonLabel = QStringLiteral("ذخیره"), .hint = hint, .lines = lines},
                        [&received](QString text) { received << text; });
    // text() gives back what is in the field, blanks included; the trimming happens on the way to
    // the callback.
    QCOMPARE(form.text(), typed);
    QCOMPARE(form.submitButton()->label(), QStringLiteral("ذخیره"));
    if (lines == 1) {
        auto *line = qobject_cast<QLineEdit *>(form.field());
        QVERIFY(line);
        // Enter in the one-line field is the button.
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(received, QStringList{passed});
    } else {
        auto *area = qobject_cast<QPlainTextEdit *>(form.field());
        QVERIFY(area);
        QCOMPARE(area->placeholderText(), hint);
    }
    // Empties the list so the click is counted alone, apart from the Enter press of the one-line
    // case.
    received.clear();
    click(form.submitButton());
    QCOMPARE(received, QStringList{passed});
}

void TestOrgForms::textPromptLimitsAndLines()
{
    TextPromptForm rename({.initialText = QStringLiteral("واحد فروش"), .buttonLabel = QStringLiteral("ذخیره"),
                           .lines = 1, .maxLength = 40},
                          [](QString) {});
    QCOMPARE(qobject_cast<QLineEdit *>(rename.field())->maxLength(), 40);

    QStringList received;
    TextPromptForm invite({.buttonLabel = QStringLiteral("ارسال دعوت"), .lines = 6, .maxLength = 12},
                          [&received](QString text) { received << text; });
    auto *area = qobject_cast<QPlainTextEdit *>(invite.field());
    QVERIFY(area);
    invite.resize(420, invite.sizeHint().height());
    invite.show();
    QVERIFY(QTest::qWaitForWindowExposed(&invite));
    // Taken before any text goes in, to compare with the height after ten lines have been
    // attempted.
    const int height = area->height();
    // A pasted text past the limit is cut, and never inside a surrogate pair.
    area->insertPlainText(QStringLiteral("0912345678") + QString::fromUtf8("😀😀"));
    // The limit counts UTF-16 units: ten digits and the two units of the first emoji make 12, so
    // the second emoji is dropped whole.
    QCOMPARE(area->toPlainText(), QStringLiteral("0912345678") + QString::fromUtf8("😀"));
    // Enter makes a new line here rather than sending; six lines stay six lines.
    area->clear();
    // The loop attempts 19 units, a 1 and nine pairs of a line break and a 2. The first 12 stay,
    // which is why the expected text ends with a line break.
    QTest::keyClicks(area, QStringLiteral("1"));
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(area, Qt::Key_Return);
        QTest::keyClicks(area, QStringLiteral("2"));
    }
    QVERIFY(received.isEmpty());
    QCOMPARE(area->toPlainText(), QStringLiteral("1\n2\n2\n2\n2\n2\n"));   // 12 units
    QCOMPARE(area->height(), height);
    // At least, because the box may add a frame and margins around the six lines.
    QVERIFY(height >= 6 * area->fontMetrics().lineSpacing());
}

// ---- the member access editor ------------------------------------------------

void TestOrgForms::accessEditor_data()
{
    QTest::addColumn<QStringList>("denied");
    // "switch:i" taps the switch of feature i, "row:i" the row around it, "all" the last row.
    QTest::addColumn<QStringList>("taps");
    // Compared with its order, so these rows also fix where a key is placed in the list.
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<bool>("applyToAll");

    // Keys are added in the order of the taps, files before chat, and not in the order of the
    // features. "voice" has no switch, yet it must be kept or saving would silently lift a
    // restriction the editor does not show.
    QTest::newRow("an unknown key stays first, the switched off follow")
        << QStringList{"voice"} << QStringList{"switch:2", "switch:0"} << QStringList{"voice", "files", "chat"} << false;
    QTest::newRow("switching on removes") << QStringList{"voice", "images"} << QStringList{"switch:1"}
                                          << QStringList{"voice"} << false;
    // The first tap removes chat and leaves voice; the second adds chat again, at the end. The
    // result is voice, chat, though the list started as chat, voice.
    QTest::newRow("off again goes to the end") << QStringList{"chat", "voice"} << QStringList{"switch:0", "switch:0"}
                                               << QStringList{"voice", "chat"} << false;
    QTest::newRow("a tap on the row toggles, and apply to all")
        << QStringList{} << QStringList{"row:1", "all"} << QStringList{"images"} << true;
    // Saved without a tap, so the duplicate has to be dropped when the list is taken over, not
    // when a switch changes.
    QTest::newRow("a key twice in the member's list counts once")
        << QStringList{"voice", "voice", "files"} << QStringList{} << QStringList{"voice", "files"} << false;
    QTest::newRow("apply to all off again") << QStringList{} << QStringList{"all", "all"} << QStringList{} << false;
}

void TestOrgForms::accessEditor()
{
    QFETCH(QStringList, denied);
    QFETCH(QStringList, taps);
    QFETCH(QStringList, saved);
    QFETCH(bool, applyToAll);
    QList<std::pair<QStringList, bool>> received;
    MemberAccessEditor editor(features(), denied,
                              [&received](QStringList keys, bool all) { received.append({keys, all}); });
    // The row taps below depend on this: from right to left, a row starts at its right edge.
    editor.setLayoutDirection(Qt::RightToLeft);
    editor.resize(420, editor.sizeHint().height());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(editor.isFeatureOn(i), !denied.contains(features().at(i).key));
        // The editor's own state and the switch on screen are kept apart, so both are checked,
        // here and again after the taps.
        QCOMPARE(editor.featureSwitch(i)->isOn(), editor.isFeatureOn(i));
    }
    QVERIFY(!editor.applyToAll());

    for (const QString &tap : taps) {
        const QStringList parts = tap.split(':');
        // Index -1 stands for the "apply to all" row, which belongs to no feature.
        PanelSwitch *toggle = editor.featureSwitch(parts.first() == "all" ? -1 : parts.last().toInt());
        if (parts.first() == "switch") {
            click(toggle);
        } else {
            // The row's start, well away from its switch.
            QWidget *row = toggle->parentWidget();
            // 12 pixels in from the right edge, at half the height. It must miss the switch, or
            // the test would only repeat the switch case.
            click(row, QPoint(row->width() - 12, row->height() / 2));
        }
    }
    for (int i = 0; i < 3; ++i)
        QCOMPARE(editor.featureSwitch(i)->isOn(), editor.isFeatureOn(i));
    QCOMPARE(editor.featureSwitch(-1)->isOn(), applyToAll);

    click(editor.saveButton());
    QCOMPARE(editor.saveButton()->label(), QStringLiteral("ذخیره"));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().first, saved);
    QCOMPARE(received.first().second, applyToAll);
}

void TestOrgForms::accessSwitchAnswersKeys()
{
    MemberAccessEditor editor(features(), {}, [](QStringList, bool) {});
    editor.show();
    // Key presses reach the switch through the focus, which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    PanelSwitch *toggle = editor.featureSwitch(1);
    // The switch itself has no caption, so a screen reader depends on this name taken from the
    // feature.
    QCOMPARE(toggle->accessibleName(), QStringLiteral("ساخت تصویر"));
    toggle->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(toggle->hasFocus(), kWaitMs);
    // Space switches off and Return switches on again, so both keys are shown to toggle; the list
    // of denied keys ends up empty as before.
    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(!editor.isFeatureOn(1));
    QTest::keyClick(toggle, Qt::Key_Return);
    QVERIFY(editor.isFeatureOn(1));
    QCOMPARE(editor.denied(), QStringList{});
}

// ---- the account purchase form ------------------------------------------------

void TestOrgForms::purchaseSummary_data()
{
    QTest::addColumn<qint64>("memberPrice");
    QTest::addColumn<QString>("memberText");

    QTest::newRow("free") << qint64(0) << QStringLiteral("رایگان");
    QTest::newRow("below 1 is free") << qint64(-5) << QStringLiteral("رایگان");
    // The smallest amount that counts as a price; from 0 downwards the form says free.
    QTest::newRow("1 toman") << qint64(1) << formatToman(1);
    QTest::newRow("a price") << qint64(45000) << formatToman(45000);
}

void TestOrgForms::purchaseSummary()
{
    QFETCH(qint64, memberPrice);
    QFETCH(QString, memberText);
    OrgAccountPurchaseForm form({plan("p1", "ChatGPT Team", 1200000, memberPrice, 5)}, [](OrgPlan, QString) {});
    // Fixed order: the account's price, the price for each member, then the seats in Persian
    // digits.
    QCOMPARE(form.summary(), (QStringList{formatToman(1200000), memberText, QStringLiteral("۵ کاربر")}));
    const QStringList shown = texts(&form);
    for (const QString &label :
         {QStringLiteral("هزینهٔ اکانت، ۳۰ روز"), QStringLiteral("هزینهٔ هر کاربر، ۳۰ روز"), QStringLiteral("ظرفیت")})
        QVERIFY2(shown.contains(label), qPrintable(shown.join('|')));
}

void TestOrgForms::purchaseSelection()
{
    QList<std::pair<QString, QString>> received;
    OrgAccountPurchaseForm form({plan("p1", "ChatGPT Team", 1200000, 0, 5), plan("p2", "Claude Team", 950000, 30000, 3)},
                                [&received](OrgPlan chosen, QString label) { received.append({chosen.id, label}); });
    form.resize(420, form.sizeHint().height());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.selectedPlan().id, QStringLiteral("p1"));
    QVERIFY(form.planTile(0)->isSelected());
    QVERIFY(!form.planTile(1)->isSelected());
    // A tile reads its name first and then the price with its period, the number in Persian digits
    // with the Persian separator.
    QCOMPARE(texts(form.planTile(1)), (QStringList{"Claude Team", QStringLiteral("۹۵۰٬۰۰۰ تومان برای ۳۰ روز")}));
    QCOMPARE(form.labelField()->maxLength(), 40);
    QCOMPARE(form.labelField()->placeholderText(), QStringLiteral("برای نمونه: واحد فروش"));

    // Choosing one tile must release the other and bring the summary along with the new plan's
    // numbers.
    click(form.planTile(1));
    QCOMPARE(form.selectedPlan().id, QStringLiteral("p2"));
    QVERIFY(!form.planTile(0)->isSelected());
    QVERIFY(form.planTile(1)->isSelected());
    QCOMPARE(form.summary(), (QStringList{formatToman(950000), formatToman(30000), QStringLiteral("۳ کاربر")}));

    // Pressed with no label typed: the label is optional and arrives as an empty text. The form
    // stays usable afterwards, so the second press sends again, this time with the trimmed label.
    click(form.continueButton());
    form.labelField()->setText(QStringLiteral("  واحد فروش "));
    click(form.continueButton());
    QCOMPARE(form.continueButton()->label(), QStringLiteral("ادامه"));
    QCOMPARE(received, (QList<std::pair<QString, QString>>{{"p2", ""}, {"p2", "واحد فروش"}}));
}

void TestOrgForms::serverTextsAreBounded()
{
    const QString huge = testsupport::hugeWords();
    // The oversized text is used both as the feature's name and as its description, so both places
    // are put to the test.
    MemberAccessEditor editor({{"k", huge, huge}}, {}, [](QStringList, bool) {});
    OrgAccountPurchaseForm form({plan("p", huge, 1, 0, 1)}, [](OrgPlan, QString) {});
    for (const QWidget *widget : {static_cast<QWidget *>(&editor), static_cast<QWidget *>(&form)}) {
        // Goes through hidden labels too, unlike texts(): a label shown later must not bring an
        // unbounded text with it.
        for (const KitLabel *label : widget->findChildren<KitLabel *>())
            QVERIFY(label->text().size() <= kShownLineChars);
    }
    // The accessible name is not held in a label, so the loop above would miss it.
    QVERIFY(editor.featureSwitch(0)->accessibleName().size() <= kShownLineChars);
}

// ---- pictures ---------------------------------------------------------------------

void TestOrgForms::renderScreens()
{
    // The headcount is a number and the website null, so the pictures also go through the two
    // prefill conversions that prefill() checks.
    const QByteArray sent = R"({"name": "شرکت نرم‌افزاری آینده", "nationalId": "10320045678", "field": "آموزش آنلاین",
        "city": "اصفهان", "contactName": "سینا نمونه", "contactRole": "مدیر فنی", "contactTel": "03132223344",
        "headcount": 25, "email": "it@ayandeh.example", "website": null,
        "usage": "پاسخ به پرسش‌های دانشجویان و تهیهٔ محتوای آموزشی برای حدود ۲۵ نفر از همکاران."})";
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // A phone width and a desktop width. With two themes, two wallets and four sheets this
        // makes 24 pictures.
        for (const int width : {420, 1200}) {
            const QString tag = theme + QLatin1Char('-') + QString::number(width);

            // The request form where the page puts it: the end column at a
            // desktop width, under the start column on a phone.
            for (const qint64 wallet : {qint64(10000), qint64(600000)}) {
                testsupport::Backdrop page;
                page.setLayoutDirection(Qt::RightToLeft);
                auto *columns = new TwoColumnLayout(&page);
                columns->setContentsMargins(16, 16, 16, 16);
                auto *form = new OrgRequestForm(viewOf(wallet, sent), [](Fields) {}, [](qint64) {});
                if (wallet == 10000) {
                    // The wallet is short here and the button therefore off, so submit() is called
                    // directly. City is the only required text left empty, so it is the one the
                    // check stops at.
                    form->field("city")->clear();
                    form->submit();
                }
                auto *steps = new NoticeBox(Tone::info, QStringLiteral("ستون مراحل فعال\u200cسازی"));
                columns->addStartWidget(steps);
                columns->addEndWidget(form);
                page.resize(width, columns->heightForWidth(width) + 32);
                page.show();
                QVERIFY(QTest::qWaitForWindowExposed(&page));
                // Gives the layout and painting a moment to settle after the window appears,
                // before the picture is taken.
                QTest::qWait(50);
                const QString kind = wallet == 10000 ? QStringLiteral("wallet") : QStringLiteral("enough");
                // State, theme and width all go into the name, as in org-request-wallet-dark-420,
                // so no picture overwrites another.
                QVERIFY(testsupport::saveScreen(page, QStringLiteral("org-request-%1-%2").arg(kind, tag)));
            }

            // Each sheet's component in a real sheet over a window.
            struct Sheet
            {
                QString name;
                QString title;
                QString subtitle;
                // A function and not a widget, because every sheet needs a fresh component in its
                // own window.
                std::function<QWidget *()> make;
            };
            const QList<Sheet> sheets{
                {"rename", "نام اکانت", {},
                 [] {
                     return new TextPromptForm({.initialText = QStringLiteral("واحد فروش"),
                                                .buttonLabel = QStringLiteral("ذخیره"), .lines = 1, .maxLength = 40},
                                               [](QString) {});
                 }},
                {"invite", "دعوت اعضا",
                 "در هر خط یک شماره وارد کنید؛ نوشتن نام پس از شماره اختیاری است. دعوت از طریق پیامک ارسال "
                 "می\u200cشود و عضویت پس از پذیرش دعوت ثبت می\u200cگردد.",
                 [] {
                     return new TextPromptForm({.buttonLabel = QStringLiteral("ارسال دعوت"),
                                                .hint = QStringLiteral("09123456789 سینا نمونه\n09351234567"),
                                                .lines = 6},
                                               [](QString) {});
                 }},
                {"access", "دسترسی\u200cهای سینا نمونه",
                 "بخش\u200cهای خاموش برای این عضو نمایش داده نمی\u200cشود و قابل استفاده نیست. تغییر بلافاصله "
                 "اعمال می\u200cشود.",
                 [] { return new MemberAccessEditor(features(), {"voice", "images"}, [](QStringList, bool) {}); }},
                {"purchase", "اکانت اختصاصی جدید", {},
                 [] {
                     return new OrgAccountPurchaseForm({plan("p1", "ChatGPT Team", 1200000, 0, 5),
                                                        plan("p2", "Claude Team", 950000, 30000, 3)},
                                                       [](OrgPlan, QString) {});
                 }},
            };
            for (const Sheet &s : sheets) {
                // A new window for each sheet, so nothing of the previous one can show through in
                // the next picture.
                WindowLayers layers;
                layers.setLayoutDirection(Qt::RightToLeft);
                layers.resize(width, 900);
                auto *page = new testsupport::Backdrop;
                layers.pushPage(page);
                layers.show();
                QVERIFY(QTest::qWaitForWindowExposed(&layers));
                // A copy, so that the builder carries its own function and does not refer to the
                // loop's entry.
                const auto make = s.make;
                PanelSheetBuilder builder = [make](QWidget *) { return QList<QWidget *>{make()}; };
                // The task is kept in a variable because it finishes only when the sheet is
                // closed, and the end of this round waits for that.
                QCoro::Task<QVariant> shown = showPanelSheet(page, s.title, builder, s.subtitle);
                // The sheet may not exist yet when the call returns, so it is polled for.
                QTRY_VERIFY_WITH_TIMEOUT(layers.findChild<PanelSheet *>(), kWaitMs);
                QTest::qWait(400);   // the sheet's slide in
                QVERIFY(testsupport::saveScreen(layers, QStringLiteral("org-sheet-%1-%2").arg(s.name, tag)));
                layers.back();
                // Waits for the task to finish while the window still exists; layers is destroyed
                // at the end of this round.
                QTRY_VERIFY_WITH_TIMEOUT(shown.isReady(), kWaitMs);
            }
        }
    }
}

// Creates the application object and runs the slots. The moc file is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestOrgForms)
#include "tst_org_forms.moc"
