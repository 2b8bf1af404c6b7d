/*
 * Checks the rules that decide what happens to a link, a navigation or a permission request inside
 * a workspace. The functions under test take plain values and return a verdict, so the tables need
 * neither a browser nor a window. Every row is judged against the workspace from sample(), and the
 * permission rows change only its cookie domain. Many rows come in near pairs that differ in one
 * input, which shows the input that tips the decision.
 */
#include "client/workspace/navigation_rules.h"

#include <QTest>

using namespace tarovel;

namespace {

// The leading dot of the cookie domain matters: the subdomain rows depend on a match that includes
// it.
Workspace sample()
{
    Workspace w;
    w.url = QStringLiteral("https://chatgpt.tarovel.example/");
    w.cookieDomain = QStringLiteral(".tarovel.example");
    w.choiceCookie = QStringLiteral("mg_ws_a");
    return w;
}

} // namespace

Q_DECLARE_METATYPE(tarovel::LinkKind)
Q_DECLARE_METATYPE(tarovel::NavigationEffect)

class TestNavigationRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row holds the answers of two functions for one address, because the two do not follow
    // from each other: a link may be allowed without its host counting as the workspace's own.
    void classifyAndOwnHost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<LinkKind>("kind");
        QTest::addColumn<bool>("own");
        using K = LinkKind;
        // Takes plain C strings to keep the rows short. The addresses are read as Latin-1, so
        // other letters would have to be written as escapes.
        const auto row = [](const char *name, const char *url, K kind, bool own) {
            QTest::newRow(name) << QString::fromLatin1(url) << kind << own;
        };
        row("about", "about:blank", K::allow, false);
        // The address inside a blob link names an own host, yet the link as a whole has no host
        // and so is not own.
        row("blob", "blob:https://chatgpt.tarovel.example/0b1c", K::allow, false);
        // QUrl lowers the scheme while parsing, so upper case makes no difference.
        row("data", "DATA:text/plain,hi", K::allow, false);
        row("mail link", "mailto:someone@tarovel.example", K::block, false);
        row("javascript", "javascript:alert(1)", K::block, false);
        row("workspace api on the panel", "https://panel.tarovel.example/api/workspace/x1/proxy", K::allow, true);
        // The path is enough to allow the link, but an own host also needs https.
        row("workspace api over http", "http://panel.tarovel.example/api/workspace/x1/proxy", K::allow, false);
        row("panel sign-in", "https://panel.tarovel.example/login?next=/", K::relogin, true);
        row("panel page", "https://PANEL.tarovel.example/panel", K::leave, true);
        row("http elsewhere", "http://chatgpt.tarovel.example/", K::external, false);
        // The bare domain and its www name belong to the public site, not to the workspace, so
        // both go outside.
        row("the domain itself", "https://tarovel.example/", K::external, false);
        row("www", "https://www.tarovel.example/", K::external, false);
        row("a subdomain", "https://Files.Chatgpt.tarovel.example/x", K::allow, true);
        // This host ends in "tarovel.example" but not in ".tarovel.example", so comparing without
        // the dot would let it in.
        row("a look-alike", "https://eviltarovel.example/", K::external, false);
        row("another site", "https://example.org/", K::external, false);
        row("the domain as a prefix", "https://tarovel.example.org/", K::external, false);
    }

    void classifyAndOwnHost()
    {
        QFETCH(QString, url);
        QFETCH(LinkKind, kind);
        QFETCH(bool, own);
        QCOMPARE(classifyLink(QUrl(url), sample()), kind);
        QCOMPARE(isOwnHost(QUrl(url), sample()), own);
    }

    void decideNavigation_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("redirect");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<NavigationEffect>("effect");
        using E = NavigationEffect;
        const QString panel = QStringLiteral("https://panel.tarovel.example");
        QTest::newRow("own subdomain") << "https://a.tarovel.example/" << true << false << true << true << E::none;
        // A blocked scheme is refused in a frame as well, whereas the external address in the next
        // row may load there, because embedded content is not a move away from the page.
        QTest::newRow("blocked in a frame too") << "mailto:x@y" << false << false << true << false << E::none;
        QTest::newRow("external frame stays") << "https://example.org/" << false << false << true << true << E::none;
        QTest::newRow("external") << "https://example.org/" << true << false << true << false << E::openExternal;
        QTest::newRow("relogin") << panel + "/login" << true << false << true << false << E::endTabSession;
        QTest::newRow("back to the panel") << panel + "/panel/" << true << false << true << false << E::hideWorkspace;
        // A tab in the background is still refused the panel, but it must not hide the workspace
        // from under the tab in use.
        QTest::newRow("panel from a tab in the back") << panel + "/panel" << true << false << false << false << E::none;
        QTest::newRow("chat backups") << panel + "/panel/backup" << true << false << true << false << E::openChatBackups;
        // The final slash makes no difference to the match; the inactive tab is what removes the
        // effect.
        QTest::newRow("chat backups, hidden") << panel + "/panel/backup/" << true << false << false << false << E::none;
        // The same address as a click hides the workspace, but as a redirect it closes the tab, so
        // the redirect flag is what decides here.
        QTest::newRow("a redirect to the panel") << panel + "/panel" << true << true << true << false << E::closeTab;
        QTest::newRow("another panel page") << panel + "/settings" << true << false << true << false << E::closeTab;
    }

    void decideNavigation()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, redirect);
        QFETCH(bool, active);
        QFETCH(bool, allow);
        QFETCH(NavigationEffect, effect);
        // The slot has the same name as the function and hides it inside the class, so the
        // namespace is needed. Naming the fields keeps the three booleans from being swapped
        // unnoticed.
        const NavigationDecision decision = tarovel::decideNavigation(
            {.url = QUrl(url), .mainFrame = mainFrame, .redirect = redirect, .tabActive = active}, sample());
        QCOMPARE(decision.allow, allow);
        QCOMPARE(decision.effect, effect);
    }

    void permissions_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QList<PermissionResource>>("resources");
        QTest::addColumn<bool>("granted");
        using R = PermissionResource;
        const QString own = QStringLiteral("https://chatgpt.tarovel.example");
        QTest::newRow("microphone") << ".tarovel.example" << own << QList{R::microphone} << true;
        QTest::newRow("camera") << ".tarovel.example" << own << QList{R::camera} << false;
        // One resource outside the permitted set refuses the whole request; there is no partial
        // grant.
        QTest::newRow("microphone and camera") << ".tarovel.example" << own << QList{R::microphone, R::camera} << false;
        // A check that every resource is a microphone would pass for an empty list, so this case
        // needs its own refusal.
        QTest::newRow("nothing named") << ".tarovel.example" << own << QList<R>{} << false;
        QTest::newRow("from the domain itself") << ".tarovel.example" << "https://tarovel.example" << QList{R::microphone}
                                                << false;
        // The origin is a proper subdomain here, but a domain of one label is too broad to grant
        // anything.
        QTest::newRow("a domain without a dot") << ".localdomain" << "https://a.localdomain" << QList{R::microphone}
                                                << false;
    }

    void permissions()
    {
        QFETCH(QString, domain);
        QFETCH(QString, origin);
        QFETCH(QList<PermissionResource>, resources);
        QFETCH(bool, granted);
        Workspace w = sample();
        w.cookieDomain = domain;
        QCOMPARE(decidePermission(w, QUrl(origin), resources), granted);
    }
};

QTEST_GUILESS_MAIN(TestNavigationRules)
#include "tst_navigation_rules.moc"
