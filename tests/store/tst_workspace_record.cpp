/*
 * Checks how a workspace record is read from JSON, and how its pinned address is turned into a
 * workspace of its own. Rows for readWorkspace change single keys of a valid record, and
 * describe() renders the outcome as one line. A bad service address, cookie domain or choice
 * cookie refuses the whole record, while a bad pinned address is dropped and the rest kept. The
 * later tests take a record with a pinned address and follow it through withConversationPath,
 * pinnedCopy and isPinnedProxyUrl. No server or event loop is involved.
 */
#include "client/store/workspace_record.h"

#include <QJsonDocument>
#include <QTest>

using namespace tarovel;

namespace {

// As the whole text it means a refused record; as the last field it means a record without a
// pinned address.
const QString kNone = QStringLiteral("<none>");
const QString kConversation = QStringLiteral("/c/0f8e2b1c-3d4a-4e5f-9a6b-7c8d9e0f1a2b");

// A valid record with the row's keys laid over it; a null value removes the key.
QJsonObject workspaceWith(const QByteArray &overrides)
{
    // Valid as it stands, so a refused row can be put down to the keys that row changes.
    QJsonObject map{{"url", "https://chat.tarovel.example/"},
                    {"cookieDomain", ".tarovel.example"},
                    {"choiceCookie", "mg_ws_gpt_1"}};
    const QJsonObject extra = QJsonDocument::fromJson(overrides).object();
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // As null is used for removal, a row cannot test a key that is present with a null value.
        if (it.value().isNull())
            map.remove(it.key());
        else
            map.insert(it.key(), it.value());
    }
    return map;
}

QString describe(const std::optional<Workspace> &workspace)
{
    if (!workspace)
        return kNone;
    // One arg() call replaces all markers in a single pass, so percent signs inside an address are
    // not taken for markers.
    return QStringLiteral("%1 %2 %3 %4%5")
        .arg(workspace->url, workspace->cookieDomain, workspace->choiceCookie, workspace->pinnedUrl.value_or(kNone),
             workspace->isPinnedCopy ? QStringLiteral(" copy") : QString());
}

Workspace pinnedWorkspace()
{
    // Dereferenced without a check, so the record must stay valid under the rules of
    // readWorkspace, and its pinned address must be one that is kept.
    return *readWorkspace(workspaceWith(R"({"pinnedUrl":"https://panel.tarovel.example/api/workspace/Ab12/proxy"})"));
}

} // namespace

class TestWorkspaceRecord : public QObject
{
    Q_OBJECT

private slots:
    void readWorkspace_data();
    void readWorkspace();
    void isConversationPath_data();
    void isConversationPath();
    void withConversationPath();
    void pinnedCopy();
    void isPinnedProxyUrl_data();
    void isPinnedProxyUrl();
};

void TestWorkspaceRecord::readWorkspace_data()
{
    QTest::addColumn<QByteArray>("overrides");
    QTest::addColumn<QString>("expected");

    // Also the expected result for the rows whose pinned address is dropped, since the rest of the
    // record survives.
    const QString plain = QStringLiteral("https://chat.tarovel.example/ .tarovel.example mg_ws_gpt_1 <none>");
    QTest::newRow("valid") << QByteArray("{}") << plain;
    // The port, the capital, the raw space and the query all stay, unlike in a pinned address,
    // which is stored normalised.
    QTest::newRow("url kept as given")
        << QByteArray(R"({"url":"https://Chat.tarovel.example:8443/a b?x=1"})")
        << "https://Chat.tarovel.example:8443/a b?x=1 .tarovel.example mg_ws_gpt_1 <none>";
    // The host may be the domain itself, not only a name below it; the stored domain gains a
    // leading dot either way.
    QTest::newRow("host equal to the domain")
        << QByteArray(R"({"url":"https://tarovel.example/x","cookieDomain":"tarovel.example"})")
        << "https://tarovel.example/x .tarovel.example mg_ws_gpt_1 <none>";
    // The length is taken with the dots still on: "..ab" passes and "ab" does not, though both
    // strip down to "ab". The result has exactly one dot.
    QTest::newRow("two dots and two letters pass the length test")
        << QByteArray(R"({"url":"https://a.ab/","cookieDomain":"..ab"})") << "https://a.ab/ .ab mg_ws_gpt_1 <none>";
    QTest::newRow("two letters alone are too short")
        << QByteArray(R"({"url":"https://ab/","cookieDomain":"ab"})") << kNone;
    // The host ends in a dot on purpose: with the dots stripped, an empty domain would leave "."
    // as the suffix, and "a." would match it.
    QTest::newRow("dots alone name no domain") << QByteArray(R"({"url":"https://a./","cookieDomain":"..."})") << kNone;
    QTest::newRow("domain in the middle of the host")
        << QByteArray(R"({"url":"https://tarovel.example.evil.test/"})") << kNone;
    // The host ends with the domain's letters but not with ".tarovel.example", so a suffix test
    // without the dot would let it in.
    QTest::newRow("domain at the end without a dot") << QByteArray(R"({"url":"https://eviltarovel.example/"})") << kNone;
    // The domain is not lower-cased before it is compared with the host.
    QTest::newRow("domain compared as written")
        << QByteArray(R"({"cookieDomain":".Tarovel.example"})") << kNone;
    QTest::newRow("http") << QByteArray(R"({"url":"http://chat.tarovel.example/"})") << kNone;
    QTest::newRow("no scheme") << QByteArray(R"({"url":"chat.tarovel.example"})") << kNone;
    // The unclosed bracket starts an IPv6 host, which makes the address invalid for QUrl.
    QTest::newRow("does not parse") << QByteArray(R"({"url":"https://[chat.tarovel.example/"})") << kNone;
    QTest::newRow("url missing") << QByteArray(R"({"url":null})") << kNone;
    QTest::newRow("url a number") << QByteArray(R"({"url":12})") << kNone;
    QTest::newRow("cookie domain missing") << QByteArray(R"({"cookieDomain":null})") << kNone;
    QTest::newRow("choice cookie with digits, dash and underscore")
        << QByteArray(R"({"choiceCookie":"mg_ws_a-1_b"})")
        << "https://chat.tarovel.example/ .tarovel.example mg_ws_a-1_b <none>";
    QTest::newRow("choice cookie upper case") << QByteArray(R"({"choiceCookie":"mg_ws_GPT"})") << kNone;
    // In a regular expression, $ also matches before a final line break, so a pattern ending in it
    // would accept this value.
    QTest::newRow("choice cookie with a trailing line break") << QByteArray(R"({"choiceCookie":"mg_ws_a\n"})") << kNone;
    QTest::newRow("choice cookie with a leading line break") << QByteArray(R"({"choiceCookie":"\nmg_ws_a"})") << kNone;
    QTest::newRow("choice cookie prefix alone") << QByteArray(R"({"choiceCookie":"mg_ws_"})") << kNone;
    QTest::newRow("choice cookie with a space") << QByteArray(R"({"choiceCookie":"mg_ws_a b"})") << kNone;
    QTest::newRow("choice cookie missing") << QByteArray(R"({"choiceCookie":null})") << kNone;

    const QString pinned = QStringLiteral("https://panel.tarovel.example/api/workspace/Ab12/proxy");
    QTest::newRow("pinned url kept")
        << QByteArray(R"({"pinnedUrl":"https://panel.tarovel.example/api/workspace/Ab12/proxy"})")
        << "https://chat.tarovel.example/ .tarovel.example mg_ws_gpt_1 " + pinned;
    // Only the scheme and host are lower-cased; the path keeps the capital in Ab12.
    QTest::newRow("pinned url normalised")
        << QByteArray(R"({"pinnedUrl":"HTTPS://PANEL.tarovel.example/api/workspace/Ab12/proxy"})")
        << "https://chat.tarovel.example/ .tarovel.example mg_ws_gpt_1 " + pinned;
    // A conversation path is appended straight to this address, so a trailing slash would give
    // "proxy//c/".
    QTest::newRow("pinned url with a trailing slash dropped")
        << QByteArray(R"({"pinnedUrl":"https://panel.tarovel.example/api/workspace/Ab12/proxy/"})") << plain;
    QTest::newRow("pinned url with a trailing line break dropped")
        << QByteArray(R"({"pinnedUrl":"https://panel.tarovel.example/api/workspace/Ab12/proxy\n"})") << plain;
    QTest::newRow("pinned url over http dropped")
        << QByteArray(R"({"pinnedUrl":"http://panel.tarovel.example/api/workspace/Ab12/proxy"})") << plain;
    // The path is right, but the host is that of the record's own url, and a pinned address must
    // be on a different one.
    QTest::newRow("pinned url on the service host dropped")
        << QByteArray(R"({"pinnedUrl":"https://chat.tarovel.example/api/workspace/Ab12/proxy"})") << plain;
    QTest::newRow("pinned url of another domain dropped")
        << QByteArray(R"({"pinnedUrl":"https://panel.other.example/api/workspace/Ab12/proxy"})") << plain;
    QTest::newRow("pinned url with a dash in the id dropped")
        << QByteArray(R"({"pinnedUrl":"https://panel.tarovel.example/api/workspace/Ab-12/proxy"})") << plain;
    // With a query or a fragment at the end, an appended conversation path would become part of it
    // and not of the path.
    QTest::newRow("pinned url with a query dropped")
        << QByteArray(R"({"pinnedUrl":"https://panel.tarovel.example/api/workspace/Ab12/proxy?x=1"})") << plain;
    QTest::newRow("pinned url with a fragment dropped")
        << QByteArray(R"({"pinnedUrl":"https://panel.tarovel.example/api/workspace/Ab12/proxy#top"})") << plain;
    // A wrong type drops the field only, whereas a number as url refuses the record.
    QTest::newRow("pinned url a number dropped") << QByteArray(R"({"pinnedUrl":5})") << plain;
    QTest::newRow("pinned url empty") << QByteArray(R"({"pinnedUrl":""})") << plain;
}

void TestWorkspaceRecord::readWorkspace()
{
    QFETCH(QByteArray, overrides);
    QFETCH(QString, expected);

    QCOMPARE(describe(tarovel::readWorkspace(workspaceWith(overrides))), expected);
}

void TestWorkspaceRecord::isConversationPath_data()
{
    QTest::addColumn<std::optional<QString>>("path");
    QTest::addColumn<bool>("expected");

    // The 36 counts what follows "/c/"; the next rows go one below and one above it.
    QTest::newRow("36 characters") << std::optional(kConversation) << true;
    QTest::newRow("upper-case hexadecimal")
        << std::optional(QStringLiteral("/c/0F8E2B1C-3D4A-4E5F-9A6B-7C8D9E0F1A2B")) << true;
    QTest::newRow("35 characters") << std::optional(kConversation.chopped(1)) << false;
    QTest::newRow("37 characters") << std::optional(kConversation + u'a') << false;
    QTest::newRow("a trailing line break") << std::optional(kConversation + u'\n') << false;
    QTest::newRow("not hexadecimal") << std::optional(QStringLiteral("/c/") + QString(36, u'g')) << false;
    // Only the character set and the count are checked, not where the dashes stand, so 36 dashes
    // pass.
    QTest::newRow("dashes only") << std::optional(QStringLiteral("/c/") + QString(36, u'-')) << true;
    QTest::newRow("root") << std::optional(QStringLiteral("/")) << false;
    QTest::newRow("none") << std::optional<QString>() << false;
}

void TestWorkspaceRecord::isConversationPath()
{
    QFETCH(std::optional<QString>, path);
    QFETCH(bool, expected);

    QCOMPARE(tarovel::isConversationPath(path), expected);
}

void TestWorkspaceRecord::withConversationPath()
{
    const Workspace pinned = pinnedWorkspace();
    const Workspace opened = tarovel::withConversationPath(pinned, kConversation);
    // Plain joining, which gives ".../api/workspace/Ab12/proxy/c/0f8e2b1c-...".
    QCOMPARE(opened.url, *pinned.pinnedUrl + kConversation);
    QCOMPARE(opened.cookieDomain, pinned.cookieDomain);
    QCOMPARE(opened.choiceCookie, pinned.choiceCookie);
    // The pinned address has moved into url, so the result has none left and is marked as a copy
    // instead.
    QVERIFY(!opened.pinnedUrl);
    QVERIFY(opened.isPinnedCopy);

    // Three cases return the workspace unchanged: a path that is not a conversation, no path, and
    // a workspace without a pinned address.
    QCOMPARE(tarovel::withConversationPath(pinned, QStringLiteral("/")), pinned);
    QCOMPARE(tarovel::withConversationPath(pinned, std::nullopt), pinned);
    const Workspace plain = *tarovel::readWorkspace(workspaceWith("{}"));
    QCOMPARE(tarovel::withConversationPath(plain, kConversation), plain);
}

void TestWorkspaceRecord::pinnedCopy()
{
    // Without a pinned address there is nothing to copy, so the result is empty rather than the
    // workspace itself.
    QVERIFY(!tarovel::pinnedCopy(*tarovel::readWorkspace(workspaceWith("{}"))));

    const Workspace pinned = pinnedWorkspace();
    const std::optional<Workspace> copy = tarovel::pinnedCopy(pinned);
    QVERIFY(copy);
    QCOMPARE(describe(copy), QStringLiteral("https://panel.tarovel.example/api/workspace/Ab12/proxy .tarovel.example "
                                            "mg_ws_gpt_1 <none> copy"));
}

void TestWorkspaceRecord::isPinnedProxyUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("expected");

    QTest::newRow("pinned proxy") << "https://panel.tarovel.example/api/workspace/Ab12/proxy" << true;
    QTest::newRow("with a conversation") << "https://panel.tarovel.example/api/workspace/Ab12/proxy" + kConversation
                                         << true;
    // The right path on the service host is not enough, and in the next row neither is the panel
    // host with another path.
    QTest::newRow("service host") << "https://chat.tarovel.example/api/workspace/Ab12/proxy" << false;
    QTest::newRow("panel host, other path") << "https://panel.tarovel.example/panel" << false;
    QTest::newRow("does not parse") << "https://[panel.tarovel.example/api/workspace/" << false;
}

void TestWorkspaceRecord::isPinnedProxyUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, expected);

    Workspace workspace = *tarovel::readWorkspace(workspaceWith("{}"));
    // Set after reading, because readWorkspace would refuse the address that does not parse before
    // it could reach the function under test.
    workspace.url = url;
    QCOMPARE(tarovel::isPinnedProxyUrl(workspace), expected);
    // Ties the two functions together: what pinnedCopy produces must be recognised as a pinned
    // proxy address.
    if (expected)
        QVERIFY(tarovel::isPinnedProxyUrl(*tarovel::pinnedCopy(pinnedWorkspace())));
}

QTEST_GUILESS_MAIN(TestWorkspaceRecord)
#include "tst_workspace_record.moc"
