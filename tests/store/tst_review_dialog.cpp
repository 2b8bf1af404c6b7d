// The review dialog over a real test panel: its prefill from the stored
// review, the stars, the comment's limit, what it sends, its saving state and
// error line, and that a submission outlives the dialog.

#include "client/store/review_dialog.h"
#include "client/ui/icon_action.h"
#include "client/ui/icon_glyph.h"
#include "client/ui/kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"
#include "tests/store/store_ui_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/screens.h"

#include <QPlainTextEdit>
#include <stdexcept>
#include <QTest>

using namespace tarovel;
using storetest::kWaitMs;
using testsupport::ScriptedAnswer;

// Needed for the answer column of prefill_data, whose values pass through QVariant.
Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

namespace {

// Built during static initialization, before QTEST_MAIN creates the application, so making it must
// not depend on one. Its id is expected in the look-up query and in the posted body, its name in
// the dialog's title.
const Product kProduct = storetest::product(R"({"id":"p-claude","name":"Claude"})");

// One page with its own server and a list of reported product ids. Posting a review succeeds by
// default; a test that wants a refusal or a slow answer scripts the same route again before it
// submits.
struct Fixture : storetest::StoreFixture
{
    QStringList reviewed;

    Fixture()
    {
        show();
        server.on("POST", "/reviews", ScriptedAnswer::json(200, "{}"));
    }

    // Has to be called before open(), because opening the dialog is what asks for the stored
    // review.
    void stored(const ScriptedAnswer &answer) { server.on("GET", "/reviews/mine", answer); }

    // Opens the dialog for the product; reviewed collects what is reported.
    ReviewDialog *open()
    {
        // The callback can run long after open() has returned, even once the dialog is closed. The
        // guarded pointer turns null when the page is destroyed, and then nothing is added to the
        // list.
        QPointer<QWidget> shownPage = page;
        testsupport::await(openReviewDialog(page, *api, kProduct, [this, shownPage](const QString &id) {
            if (shownPage)
                reviewed << id;
        }));
        // Gives null when what was found is not a ReviewDialog. The await above has finished by
        // then, so the look-up is over and the fields are already filled.
        return qobject_cast<ReviewDialog *>(dialog(QStringLiteral("reviewDialog")));
    }

    // Counts the stars that are drawn filled, which can differ from rating(): a stored 7 fills
    // only five. The static cast relies on each star's icon widget being an IconGlyph.
    static int filledStars(ReviewDialog *dialog)
    {
        int filled = 0;
        for (IconAction *star : dialog->starButtons())
            if (static_cast<IconGlyph *>(star->iconWidget())->icon() == Icon::star)
                ++filled;
        return filled;
    }
};

} // namespace

class TestReviewDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Qt Test calls this after each test and each data row, so a theme set by renderScreens does
    // not leak into the next one, even when a check there fails.
    void cleanup() { testsupport::resetTheme(); }

    void prefill_data();
    void prefill();
    void starsSetRatingAndOutOfRangeIsSentAsStored();
    void commentIsTrimmed();
    void commentStopsAtThousandCharacters_data();
    void commentStopsAtThousandCharacters();
    void userCharacterCount_data();
    void userCharacterCount();
    void rejectionShowsErrorAndKeepsInput();
    void otherFailureLeavesSavingState();
    void cancelSendsNothing();
    void closedMidSubmitStillMarks();
    void pageGoneBeforeLookupOpensNothing();

    void renderScreens();
};

void TestReviewDialog::prefill_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<int>("rating");
    QTest::addColumn<int>("filled");
    QTest::addColumn<QString>("comment");

    // No review, an answer of the wrong shape and a failed look-up all open the dialog the same
    // way, with five stars and no comment.
    QTest::newRow("none stored") << ScriptedAnswer::json(200, "null") << 5 << 5 << QString();
    QTest::newRow("a list") << ScriptedAnswer::json(200, "[1]") << 5 << 5 << QString();
    QTest::newRow("look-up fails") << ScriptedAnswer::error(500, QStringLiteral("x")) << 5 << 5 << QString();
    QTest::newRow("stored") << ScriptedAnswer::json(200, R"({"rating":3,"comment":"x"})") << 3 << 3 << "x";
    // The rating is cut, not rounded: 4.9 gives 4.
    QTest::newRow("fraction dropped") << ScriptedAnswer::json(200, R"({"rating":4.9})") << 4 << 4 << QString();
    // Zero is a stored value of its own and is not replaced by the default five. A numeric comment
    // is read as its text.
    QTest::newRow("zero") << ScriptedAnswer::json(200, R"({"rating":0,"comment":12})") << 0 << 0 << "12";
    // The value is kept as stored even though there are only five stars to fill.
    QTest::newRow("seven") << ScriptedAnswer::json(200, R"({"rating":7})") << 7 << 5 << QString();
    // A rating given as text spoils the whole review: the readable comment "x" is dropped with it,
    // so the fields never mix stored and default values.
    QTest::newRow("rating unreadable keeps the defaults")
        << ScriptedAnswer::json(200, R"({"rating":"3","comment":"x"})") << 5 << 5 << QString();
}

void TestReviewDialog::prefill()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(int, rating);
    QFETCH(int, filled);
    QFETCH(QString, comment);
    Fixture f;
    f.stored(answer);
    ReviewDialog *dialog = f.open();
    QVERIFY(dialog);
    // Nothing has been submitted yet, so the last request is still the look-up.
    QCOMPARE(f.server.lastRequest().query.queryItemValue(QStringLiteral("productId")), kProduct.id);
    QCOMPARE(dialog->rating(), qint64(rating));
    QCOMPARE(Fixture::filledStars(dialog), filled);
    QCOMPARE(dialog->comment(), comment);
    QCOMPARE(dialog->findChild<KitLabel *>(QStringLiteral("reviewTitle"))->text(), QStringLiteral("نظر دربارهٔ Claude"));
    QCOMPARE(dialog->commentField()->placeholderText(), QStringLiteral("تجربه\u200cات را بنویس… (اختیاری)"));
    // Holds for the failed look-up as well: the user is not told about it.
    QVERIFY(!dialog->errorNotice()->isVisibleTo(dialog));
}

void TestReviewDialog::starsSetRatingAndOutOfRangeIsSentAsStored()
{
    Fixture f;
    f.stored(ScriptedAnswer::json(200, R"({"rating":7})"));
    ReviewDialog *dialog = f.open();
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // The report comes only after the answer, so once it is in, the last request is the POST.
    QTRY_COMPARE_WITH_TIMEOUT(f.reviewed, QStringList{kProduct.id}, kWaitMs);
    QCOMPARE(f.server.lastRequest().jsonBody(),
             storetest::jsonObject(R"({"productId":"p-claude","rating":7,"comment":""})"));

    Fixture g;
    g.stored(ScriptedAnswer::json(200, R"({"rating":0})"));
    dialog = g.open();
    // Positions count from zero and ratings from one: the star at 1 gives a rating of 2, the star
    // at 3 gives 4. Starting from a stored 0 shows that a tap alone sets the value.
    QTest::mouseClick(dialog->starButtons().at(1), Qt::LeftButton);
    QCOMPARE(dialog->rating(), qint64(2));
    QCOMPARE(Fixture::filledStars(dialog), 2);
    QTest::mouseClick(dialog->starButtons().at(3), Qt::LeftButton);
    QCOMPARE(Fixture::filledStars(dialog), 4);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(g.reviewed.size(), 1, kWaitMs);
    QCOMPARE(g.server.lastRequest().jsonBody().value(QStringLiteral("rating")).toInt(), 4);
}

void TestReviewDialog::commentIsTrimmed()
{
    Fixture f;
    f.stored(ScriptedAnswer::json(200, "null"));
    ReviewDialog *dialog = f.open();
    dialog->commentField()->setFocus();
    QTest::keyClicks(dialog->commentField(), QStringLiteral("   "));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.reviewed.size(), 1, kWaitMs);
    // A missing key would give an undefined value, which is not equal to an empty string. The
    // check therefore also proves that the comment key is sent when only spaces were typed.
    QCOMPARE(f.server.lastRequest().jsonBody().value(QStringLiteral("comment")), QJsonValue(QString()));
    // Success closes the dialog. It passes when the dialog is no longer found, or is still found
    // but has left the layers.
    QVERIFY(!f.dialog(QStringLiteral("reviewDialog")) || !f.layers->contains(dialog));
}

void TestReviewDialog::commentStopsAtThousandCharacters_data()
{
    QTest::addColumn<QString>("unit"); // one character as a reader counts it
    QTest::newRow("letter") << QStringLiteral("ب");
    // This unit and the next take two UTF-16 code units each, so 999 of them have a QString length
    // of 1998. A limit based on length() would stop at about half the text.
    QTest::newRow("emoji beyond the basic plane") << QStringLiteral("😀");
    QTest::newRow("letter with a mark") << QStringLiteral("e\u0301");
}

// The field takes a thousand characters, counted as a reader counts them; a
// further one is refused wherever it is typed, and a paste keeps what fits.
void TestReviewDialog::commentStopsAtThousandCharacters()
{
    QFETCH(QString, unit);
    Fixture f;
    f.stored(ScriptedAnswer::json(200, "null"));
    ReviewDialog *dialog = f.open();
    QPlainTextEdit *field = dialog->commentField();
    field->setFocus();
    // Leaves room for exactly one more character, so the next insert reaches the limit and the one
    // after it goes past.
    field->insertPlainText(unit.repeated(999));
    QCOMPARE(countUserCharacters(dialog->comment()), 999);
    field->insertPlainText(QStringLiteral("x"));
    QCOMPARE(countUserCharacters(dialog->comment()), 1000);
    QTest::keyClicks(field, QStringLiteral("y"));
    QCOMPARE(countUserCharacters(dialog->comment()), 1000);
    QVERIFY(!dialog->comment().contains(QLatin1Char('y')));

    // Typed at the start: the text there stays whole.
    QTextCursor cursor = field->textCursor();
    cursor.movePosition(QTextCursor::Start);
    // textCursor() returns a copy, so moving it has no effect on the field until it is set back.
    field->setTextCursor(cursor);
    QTest::keyClicks(field, QStringLiteral("z"));
    // Cutting the text back to a thousand after the insert would keep the z and lose the final x.
    // The refusal has to fall on the new character instead.
    QCOMPARE(dialog->comment(), unit.repeated(999) + QLatin1Char('x'));

    // A paste over a selection keeps what fits.
    cursor.movePosition(QTextCursor::End);
    // Selects the final x. Replacing it frees one place, so of the three pasted letters only the a
    // fits.
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, 1);
    field->setTextCursor(cursor);
    field->insertPlainText(QStringLiteral("abc"));
    QCOMPARE(dialog->comment(), unit.repeated(999) + QLatin1Char('a'));
}

void TestReviewDialog::userCharacterCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("persian") << QStringLiteral("سلام") << 4;
    QTest::newRow("surrogate pairs") << QStringLiteral("😀😀") << 2;
    // A flag is two regional indicator symbols, four UTF-16 code units in all, yet a reader sees
    // one character.
    QTest::newRow("flag") << QStringLiteral("🇮🇷") << 1;
    QTest::newRow("combining mark") << QStringLiteral("e\u0301a") << 2;
}

void TestReviewDialog::userCharacterCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(countUserCharacters(text), qsizetype(count));
    QCOMPARE(firstUserCharacters(text, count), text);
    // Cutting one character short must not split one: "e" with its mark followed by "a" counts 2,
    // and its first character is the "e" together with the mark. Zero is left out because there is
    // no shorter text to ask for.
    if (count > 0)
        QCOMPARE(countUserCharacters(firstUserCharacters(text, count - 1)), qsizetype(count - 1));
}

void TestReviewDialog::rejectionShowsErrorAndKeepsInput()
{
    Fixture f;
    f.stored(ScriptedAnswer::json(200, R"({"rating":2,"comment":"old"})"));
    ScriptedAnswer refused = ScriptedAnswer::error(422, QStringLiteral("نظر شما ثبت نشد."));
    // Holds the answer back so that the second tap below falls while the first submission is still
    // out.
    refused.delayMs = 200;
    f.server.on("POST", "/reviews", refused);
    ReviewDialog *dialog = f.open();
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // Checked with no wait after the click, so the saving state has to be set within the click
    // itself and not when the request leaves.
    QVERIFY(dialog->isSaving());
    QVERIFY(dialog->submitButton()->isLoading());
    QVERIFY(!dialog->submitButton()->isInteractive());
    // A second tap while saving sends nothing more.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isSaving(), kWaitMs);
    // Counted only after saving has ended, when a request caused by the second tap would have had
    // time to arrive.
    QCOMPARE(f.server.requestCount("POST", "/reviews"), 1);
    QCOMPARE(dialog->error(), std::optional(QStringLiteral("نظر شما ثبت نشد.")));
    QVERIFY(dialog->errorNotice()->isVisibleTo(dialog));
    QVERIFY(dialog->errorNotice()->tone() == Tone::danger);
    QCOMPARE(dialog->errorNotice()->paragraph(), QStringLiteral("نظر شما ثبت نشد."));
    QCOMPARE(dialog->rating(), qint64(2));
    QCOMPARE(dialog->comment(), QStringLiteral("old"));
    // A refusal leaves the dialog open with its input and reports nothing to the page, which is
    // what makes the retry below possible.
    QVERIFY(f.layers->contains(dialog));
    QVERIFY(f.reviewed.isEmpty());

    // Another try goes through.
    f.server.on("POST", "/reviews", ScriptedAnswer::json(200, "{}"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.reviewed.size(), 1, kWaitMs);
}

// A failure that is not the panel's (here a sender that throws) still ends
// the saving state, with the dialog's own text.
void TestReviewDialog::otherFailureLeavesSavingState()
{
    Fixture f;
    f.stored(ScriptedAnswer::json(200, "null"));
    // Counts calls to the sender, which stands in for the POST in this test. The lambda holds it
    // by reference, so it must outlive the submission.
    int sent = 0;
    const ReviewSender failing = [&sent](QString, qint64, QString) -> QCoro::Task<> {
        ++sent;
        throw std::runtime_error("local fault");
        // Not reached, but this keyword is what makes the lambda a coroutine. Without it the
        // exception would leave the call itself rather than surface when the returned task is
        // awaited.
        co_return;
    };
    testsupport::await(openReviewDialog(f.page, *f.api, kProduct, {}, failing));
    auto *dialog = qobject_cast<ReviewDialog *>(f.dialog(QStringLiteral("reviewDialog")));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isSaving(), kWaitMs);
    QCOMPARE(sent, 1);
    // The exception's own text, "local fault", must not reach the user.
    QCOMPARE(dialog->error(), std::optional(QStringLiteral("ثبت نظر ناموفق بود.")));
    QVERIFY(dialog->errorNotice()->isVisibleTo(dialog));
    QVERIFY(dialog->submitButton()->isInteractive());
    QVERIFY(f.layers->contains(dialog));
}

void TestReviewDialog::cancelSendsNothing()
{
    Fixture f;
    f.stored(ScriptedAnswer::json(200, "null"));
    ReviewDialog *dialog = f.open();
    QCOMPARE(dialog->cancelButton()->label(), QStringLiteral("انصراف"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Waits because the dialog may take a moment to leave the layers after the tap.
    QTRY_VERIFY_WITH_TIMEOUT(!f.topModal(), kWaitMs);
    // And a tap outside closes it the same way.
    dialog = f.open();
    f.dismiss();
    QTRY_VERIFY_WITH_TIMEOUT(!f.topModal(), kWaitMs);
    // Checked once at the end, so it covers both ways of closing.
    QCOMPARE(f.server.requestCount("POST", "/reviews"), 0);
    QVERIFY(f.reviewed.isEmpty());
}

void TestReviewDialog::closedMidSubmitStillMarks()
{
    Fixture f;
    f.stored(ScriptedAnswer::json(200, "null"));
    ScriptedAnswer slow = ScriptedAnswer::json(200, "{}");
    slow.delayMs = 300;
    f.server.on("POST", "/reviews", slow);
    // The dialog is destroyed during this test, and a plain pointer would be left dangling. The
    // guarded one turns null, which the wait below uses as the sign that it is gone.
    QPointer<ReviewDialog> dialog = f.open();
    const int seen = f.server.requests().size();
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // The look-up is already part of the earlier count, so one request more means that the POST
    // has arrived. Cancelling before that point would not prove that a submission under way
    // survives.
    QVERIFY(f.server.waitForRequests(seen + 1));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, kWaitMs);
    // The page is still alive, so the callback's guard lets the id through although the dialog
    // that sent the review no longer exists.
    QTRY_COMPARE_WITH_TIMEOUT(f.reviewed, QStringList{kProduct.id}, kWaitMs);
}

void TestReviewDialog::pageGoneBeforeLookupOpensNothing()
{
    Fixture f;
    ScriptedAnswer slow = ScriptedAnswer::json(200, "null");
    slow.delayMs = 200;
    f.stored(slow);
    // Starts the opening without waiting for it, so that the page can be closed while the delayed
    // look-up is still unanswered.
    auto opening = storetest::start(openReviewDialog(f.page, *f.api, kProduct, {}));
    f.closePage();
    // The opening has to finish and not hang on the lost page. Only then does the absence of a
    // modal mean that none will follow.
    QTRY_VERIFY_WITH_TIMEOUT(opening->done, kWaitMs);
    QVERIFY(!f.topModal());
}

// Saves eight pictures: two themes, two sizes and two states. The dark, narrow, failed one is
// named review-error-dark-420.
void TestReviewDialog::renderScreens()
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        // Set before the fixture is built, so the widgets are created under the theme being drawn.
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 900), QSize(1100, 800)}) {
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            for (const bool failed : {false, true}) {
                Fixture f;
                f.layers->resize(size);
                f.stored(ScriptedAnswer::json(
                    200, R"({"rating":4,"comment":"برای برنامه‌نویسی عالی است؛ فقط گاهی کند می‌شود."})"));
                ReviewDialog *dialog = f.open();
                if (failed) {
                    f.server.on("POST", "/reviews", ScriptedAnswer::error(422, QStringLiteral("نظر شما قبلاً ثبت شده است.")));
                    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
                    // Without this wait the picture could be taken before the refusal arrives and
                    // show no error line.
                    QTRY_VERIFY_WITH_TIMEOUT(dialog->error(), kWaitMs);
                }
                // Keeps the event loop running for 450 ms, so that pending layout, painting and
                // transitions can go on before the picture is taken.
                QTest::qWait(450);
                QVERIFY(testsupport::saveScreen(
                    *f.layers, QStringLiteral("review-%1-%2").arg(failed ? "error" : "filled", tag)));
            }
        }
    }
}

// The dialog is made of widgets, so this test needs a full application, not the core one.
QTEST_MAIN(TestReviewDialog)
#include "tst_review_dialog.moc"
