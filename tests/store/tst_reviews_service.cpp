/*
 * Runs a ReviewsService over an API client against a scripted test server and checks both
 * directions, how answers are read and what a submit sends. A test scripts the answer before the
 * call, awaits the returned task to its end, and then compares the result or the last request the
 * server recorded. Reading has a strict form that throws and forgiving forms that fall back to an
 * empty set or a default draft, and the failure rows pin that difference. Rows come from the slot
 * with the same name plus _data.
 */
#include "client/core/api_error.h"
#include "client/store/reviews_service.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"

#include <QTest>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::ScriptedAnswer;

// Lets a scripted answer be a column of a data table: addColumn and QFETCH move values through
// Qt's meta-type system.
Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

class TestReviewsService : public QObject
{
    Q_OBJECT

private slots:
    void reviewedIdsAreTextForms();
    void reviewedIdsFailures_data();
    void reviewedIdsFailures();
    void draftFromTheStoredReview_data();
    void draftFromTheStoredReview();
    void submitSendsTheRatingUnchanged_data();
    void submitSendsTheRatingUnchanged();
    void submitRefusalPassesAsApiError();
};

void TestReviewsService::reviewedIdsAreTextForms()
{
    ClientFixture client;
    // Four items of three JSON types: 7 is read as "7", true as "true", and the repeated text
    // collapses in the set, so three ids remain.
    client.server.on("GET", "/reviews/mine/all", ScriptedAnswer::json(200, R"(["p-claude",7,"p-claude",true])"));
    ReviewsService service(*client.api);

    const QSet<QString> expected{QStringLiteral("p-claude"), QStringLiteral("7"), QStringLiteral("true")};
    QCOMPARE(testsupport::await(service.fetchReviewedProductIds()), expected);
    QCOMPARE(testsupport::await(service.reviewedProductIdsOrEmpty()), expected);
    QCOMPARE(client.server.lastRequest().method, QByteArray("GET"));
    // The target ends with the path, so the request carries no query string.
    QVERIFY(client.server.lastRequest().target.endsWith("/reviews/mine/all"));
}

void TestReviewsService::reviewedIdsFailures_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<bool>("isApiError");

    // A failed exchange, even one with no answer at all, is an ApiError. A 200 whose body is no
    // list is a FormatError.
    QTest::newRow("server error") << ScriptedAnswer::error(500, QStringLiteral("خطا")) << true;
    QTest::newRow("no answer") << ScriptedAnswer::dropped() << true;
    QTest::newRow("object") << ScriptedAnswer::json(200, R"({"ids":["p1"]})") << false;
    QTest::newRow("plain text") << ScriptedAnswer::text(200, "p1") << false;
}

void TestReviewsService::reviewedIdsFailures()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(bool, isApiError);
    ClientFixture client;
    client.server.on("GET", "/reviews/mine/all", answer);
    ReviewsService service(*client.api);

    // The macro needs the exception type at compile time, so the row can only carry a flag that
    // picks the branch.
    if (isApiError)
        QVERIFY_THROWS_EXCEPTION(ApiError, testsupport::await(service.fetchReviewedProductIds()));
    else
        QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.fetchReviewedProductIds()));
    // The scripted answer serves this second call too; both kinds of failure come out as an empty
    // set.
    QVERIFY(testsupport::await(service.reviewedProductIdsOrEmpty()).isEmpty());
}

void TestReviewsService::draftFromTheStoredReview_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<qint64>("rating");
    QTest::addColumn<QString>("comment");

    // This row and the next three end in the default draft, rating 5 with no comment.
    QTest::newRow("none stored") << ScriptedAnswer::json(200, "null") << qint64(5) << "";
    QTest::newRow("not an object") << ScriptedAnswer::json(200, R"([{"rating":2}])") << qint64(5) << "";
    QTest::newRow("look-up fails") << ScriptedAnswer::error(500, QStringLiteral("خطا")) << qint64(5) << "";
    QTest::newRow("no answer") << ScriptedAnswer::dropped() << qint64(5) << "";
    QTest::newRow("stored") << ScriptedAnswer::json(200, R"({"rating":3,"comment":"x"})") << qint64(3) << "x";
    // 3.8 becomes 3, so the fraction is cut and not rounded to 4. The two rows below show that no
    // range is applied on reading.
    QTest::newRow("fraction dropped") << ScriptedAnswer::json(200, R"({"rating":3.8})") << qint64(3) << "";
    QTest::newRow("above five kept") << ScriptedAnswer::json(200, R"({"rating":7})") << qint64(7) << "";
    QTest::newRow("zero kept") << ScriptedAnswer::json(200, R"({"rating":0,"comment":"بد"})") << qint64(0) << "بد";
    QTest::newRow("no rating") << ScriptedAnswer::json(200, R"({"rating":null,"comment":"خوب"})") << qint64(5) << "خوب";
    QTest::newRow("comment text form") << ScriptedAnswer::json(200, R"({"rating":4,"comment":12})") << qint64(4) << "12";
    // The rating is read first; its failure leaves the comment unread.
    QTest::newRow("rating as text stops the read")
        << ScriptedAnswer::json(200, R"({"rating":"4","comment":"x"})") << qint64(5) << "";
}

void TestReviewsService::draftFromTheStoredReview()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(qint64, rating);
    QFETCH(QString, comment);
    ClientFixture client;
    client.server.on("GET", "/reviews/mine", answer);
    ReviewsService service(*client.api);

    // The id holds a space and an ampersand. Sent unescaped, the ampersand would end the value and
    // the server would see "p a" as the productId.
    const ReviewDraft draft = testsupport::await(service.loadDraft(QStringLiteral("p a&b")));
    QCOMPARE(draft.rating, rating);
    QCOMPARE(draft.comment, comment);
    const testsupport::RecordedRequest request = client.server.lastRequest();
    QCOMPARE(request.path, QStringLiteral("/reviews/mine"));
    QCOMPARE(request.query.queryItemValue(QStringLiteral("productId"), QUrl::FullyDecoded), QStringLiteral("p a&b"));
}

void TestReviewsService::submitSendsTheRatingUnchanged_data()
{
    QTest::addColumn<qint64>("rating");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QByteArray>("body");

    // The body is compared byte for byte, so the key order productId, rating, comment and the lack
    // of spaces are part of the check.
    QTest::newRow("in range") << qint64(4) << "عالی" << QStringLiteral(R"({"productId":"p-claude","rating":4,"comment":"عالی"})").toUtf8();
    QTest::newRow("stored seven sent back") << qint64(7) << "" << QByteArray(R"({"productId":"p-claude","rating":7,"comment":""})");
    QTest::newRow("stored zero sent back") << qint64(0) << "" << QByteArray(R"({"productId":"p-claude","rating":0,"comment":""})");
}

void TestReviewsService::submitSendsTheRatingUnchanged()
{
    QFETCH(qint64, rating);
    QFETCH(QString, comment);
    QFETCH(QByteArray, body);
    ClientFixture client;
    // The answer is not read, whatever it is.
    client.server.on("POST", "/reviews", ScriptedAnswer::text(200, "thanks"));
    ReviewsService service(*client.api);

    testsupport::await(service.submitReview(QStringLiteral("p-claude"), rating, comment));
    QCOMPARE(client.server.lastRequest().method, QByteArray("POST"));
    QCOMPARE(client.server.lastRequest().path, QStringLiteral("/reviews"));
    QCOMPARE(client.server.lastRequest().body, body);
}

void TestReviewsService::submitRefusalPassesAsApiError()
{
    ClientFixture client;
    client.server.on("POST", "/reviews", ScriptedAnswer::error(422, QStringLiteral("امتیاز باید بین ۱ تا ۵ باشد.")));
    ReviewsService service(*client.api);

    try {
        // The 7 is not stopped before sending; the refusal and its status 422 come from the
        // server.
        testsupport::await(service.submitReview(QStringLiteral("p-claude"), 7, QString()));
        // QFAIL records the failure and returns, so a submit that does not throw cannot pass by
        // skipping the catch block.
        QFAIL("no error");
    } catch (const ApiError &e) {
        QCOMPARE(e.message(), QStringLiteral("امتیاز باید بین ۱ تا ۵ باشد."));
        QCOMPARE(e.statusCode(), std::optional<int>(422));
    }
}

QTEST_GUILESS_MAIN(TestReviewsService)
#include "tst_reviews_service.moc"
