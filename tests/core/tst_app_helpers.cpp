/*
 * Checks small client helpers: which addresses reach the system's URL opener, how typed text is
 * reduced to digits, and when two shared value holders signal a change. The URL tests replace the
 * opener with a recording function, so nothing is really opened, and cleanup() takes it out again.
 * The digit rules are tested first on the plain function and then through a live QLineEdit. That
 * part uses key events and the clipboard and so needs a GUI application.
 */
#include "client/ui/digits_only_formatter.h"
#include "client/core/inbox_counts.h"
#include "client/core/open_external_url.h"
#include "client/core/refresh_tick.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace tarovel;

namespace {

// An empty error means the address was opened; the kind is filled only from a UrlOpenError.
struct OpenOutcome
{
    QString error;
    std::optional<UrlOpenError::Kind> kind;
};

// QCoro 0.8's waitFor never returns when the awaited task throws, so the
// failure is caught inside a coroutine of our own.
QCoro::Task<> openAndCapture(QString address, OpenOutcome &outcome)
{
    // The address is a copy living in the coroutine frame, but outcome is a reference, so the
    // caller must keep it alive until the task ends.
    try {
        co_await openExternalUrl(std::move(address));
    } catch (const UrlOpenError &e) {
        outcome.error = e.message();
        outcome.kind = e.kind();
    } catch (...) {
        // No row expects this text, so a foreign exception fails the comparison instead of leaving
        // waitFor hanging.
        outcome.error = QStringLiteral("unexpected exception");
    }
}

// keyClicks only takes Latin-1, so other characters go in as key events with text.
void typeText(QLineEdit *edit, const QString &text)
{
    // A QChar is one UTF-16 unit, so a character outside the basic plane would be typed as two
    // halves; the text used here has none.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(edit, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestAppHelpers : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void openExternalUrl_data();
    void openExternalUrl();

    void digitsOnly_data();
    void digitsOnly();
    void formatterCleansTypedText();

    void refreshTickNotifiesEveryBump();
    void inboxCountsNotifiesOnlyOnChange();
};

void TestAppHelpers::cleanup()
{
    // The test's launcher captures its local variables by reference. Qt Test calls this slot after
    // each test and row, so no later call can reach variables that are gone.
    setUrlLauncherForTesting(nullptr);
}

void TestAppHelpers::openExternalUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("launcherAnswer");
    QTest::addColumn<QString>("expectedScheme"); // empty: the launcher must not be asked
    QTest::addColumn<QString>("expectedError");  // empty: opens

    const QString unsupported = QStringLiteral("unsupported url");
    // The scheme is matched without regard to case: QUrl turns HTTPS into https, and that is what
    // the launcher sees.
    QTest::newRow("https, upper case") << QStringLiteral("HTTPS://Example.com/x") << true << QStringLiteral("https") << QString();
    QTest::newRow("http") << QStringLiteral("http://a.b") << true << QStringLiteral("http") << QString();
    QTest::newRow("ftp") << QStringLiteral("ftp://x") << true << QString() << unsupported;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << true << QString() << unsupported;
    QTest::newRow("mailto") << QStringLiteral("mailto:a@b") << true << QString() << unsupported;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << true << QString() << unsupported;
    QTest::newRow("custom scheme") << QStringLiteral("tarovel://open") << true << QString() << unsupported;
    QTest::newRow("no scheme") << QStringLiteral("no scheme") << true << QString() << unsupported;
    QTest::newRow("empty") << QString() << true << QString() << unsupported;
    // The scheme is allowed, but the space in the host makes the URL invalid, so checking the
    // scheme alone would not be enough.
    QTest::newRow("malformed http") << QStringLiteral("http://exa mple.com") << true << QString() << unsupported;
    // The one row where the launcher is asked and says no, which must give a different error from
    // an address that was refused beforehand.
    QTest::newRow("launcher refuses") << QStringLiteral("https://example.com") << false << QStringLiteral("https")
                                      << QStringLiteral("could not open");
}

void TestAppHelpers::openExternalUrl()
{
    QFETCH(QString, address);
    QFETCH(bool, launcherAnswer);
    QFETCH(QString, expectedScheme);
    QFETCH(QString, expectedError);

    QList<QUrl> launched;
    setUrlLauncherForTesting([&](const QUrl &url) {
        launched.append(url);
        return launcherAnswer;
    });

    OpenOutcome outcome;
    QCoro::waitFor(openAndCapture(address, outcome));

    QCOMPARE(outcome.error, expectedError);
    if (expectedError == QLatin1String("unsupported url"))
        QCOMPARE(outcome.kind, UrlOpenError::Kind::unsupported);
    else if (!expectedError.isEmpty())
        QCOMPARE(outcome.kind, UrlOpenError::Kind::couldNotOpen);

    if (expectedScheme.isEmpty()) {
        QVERIFY(launched.isEmpty());
    } else {
        // Exactly one launch, also when the launcher refuses: a refusal is not tried again.
        QCOMPARE(launched.size(), 1);
        QCOMPARE(launched.first().scheme(), expectedScheme);
    }
}

void TestAppHelpers::digitsOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("persian") << QStringLiteral("۰۹۱۲") << QStringLiteral("0912");
    QTest::newRow("arabic-indic") << QStringLiteral("٠١٢٣٤٥٦٧٨٩") << QStringLiteral("0123456789");
    // Three ways of writing digits in one text keep their order: 0, 9, 1, 2, 3, 4, 5, while
    // spaces, dash, emoji and letters drop out.
    QTest::newRow("mixed scripts and noise")
        << QStringLiteral("۰۹1٢ - ۳4٥ 😀 abc") << QStringLiteral("0912345");
    QTest::newRow("twelve digits keep first ten") << QStringLiteral("091234567890") << QStringLiteral("0912345678");
    QTest::newRow("no digits") << QStringLiteral("abc - ابت") << QString();
    // Devanagari digits are dropped, not converted. QChar::isDigit accepts them, so it cannot
    // serve as the filter.
    QTest::newRow("other digit scripts dropped") << QStringLiteral("१२३4") << QStringLiteral("4");
}

void TestAppHelpers::digitsOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Qualified because the slot of the same name hides the free function inside this class.
    QCOMPARE(tarovel::digitsOnly(text), expected);
}

void TestAppHelpers::formatterCleansTypedText()
{
    QLineEdit edit;
    DigitsOnlyFormatter::attach(&edit);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    typeText(&edit, QStringLiteral("۰۹a1٢ ۳"));
    QCOMPARE(edit.text(), QStringLiteral("09123"));
    // Two of the seven typed characters were removed, and the cursor must still stand at the end,
    // or the next key would land in the middle.
    QCOMPARE(edit.cursorPosition(), 5);

    // Five places are left of the ten, so 45678 is taken and the four nines are dropped.
    QTest::keyClicks(&edit, QStringLiteral("456789999"));
    QCOMPARE(edit.text(), QStringLiteral("0912345678"));
    QCOMPARE(edit.cursorPosition(), 10);

    // A pasted number with spaces and Persian digits is an edit too.
    edit.clear();
    // Eleven digits and two spaces arrive in a single edit; the spaces go first, then the eleventh
    // digit is cut.
    QGuiApplication::clipboard()->setText(QStringLiteral("۰۹۱۲ ۳۴۵ ۶۷۸۹"));
    edit.paste();
    QCOMPARE(edit.text(), QStringLiteral("0912345678"));
    QCOMPARE(edit.cursorPosition(), 10);

    // Only the user's edits are cleaned; the program's own text is left alone.
    edit.setText(QStringLiteral("x1"));
    QCOMPARE(edit.text(), QStringLiteral("x1"));
}

void TestAppHelpers::refreshTickNotifiesEveryBump()
{
    RefreshTick tick;
    QSignalSpy spy(&tick, &RefreshTick::changed);
    QCOMPARE(tick.value(), 0);
    tick.bump();
    tick.bump();
    // Two bumps in a row give two signals; they are not merged into one.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(tick.value(), 2);

    // Addresses are compared: the free function must hand out the shared object, not a second one.
    QCOMPARE(&refreshTick(), &RefreshTick::instance());
}

void TestAppHelpers::inboxCountsNotifiesOnlyOnChange()
{
    InboxCounts counts;
    QSignalSpy spy(&counts, &InboxCounts::changed);

    // A new object already holds 0 and 0, so setting them changes nothing and stays silent.
    counts.setValue({0, 0});
    QCOMPARE(spy.count(), 0);

    const InboxCountsValue pending{2, 1};
    counts.setValue(pending);
    counts.setValue(pending);
    QCOMPARE(spy.count(), 1);
    QVERIFY(counts.value() == pending);

    // One differing field is enough to count as a change.
    counts.setValue({2, 0});
    QCOMPARE(spy.count(), 2);

    QCOMPARE(&inboxCounts(), &InboxCounts::instance());
}

QTEST_MAIN(TestAppHelpers)
#include "tst_app_helpers.moc"
