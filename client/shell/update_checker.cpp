/*
 * Sends one version request and keeps a newer version for later callers. The first newerVersion()
 * runs the request, calls made meanwhile wait for checked(), and calls after that read the stored
 * result. A failed, malformed or not newer answer ends the same way, with no version stored. The
 * static helpers judge version texts and build the download address and the message without
 * touching that state.
 */
#include "client/shell/update_checker.h"

#include "client/core/api_client.h"
#include "client/core/json_reader.h"
#include "client/core/persian_format.h"

#include <QCoroSignal>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <array>
#include <utility>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcUpdate, "tarovel.shell.update")

constexpr int kComparedParts = 3;

// Missing or unreadable parts count as 0 and parts past the third are ignored: "1.4" gives 1, 4, 0
// and "1.4.2+7" gives 1, 4, 2.
std::array<qint64, kComparedParts> versionParts(const QString &version)
{
    std::array<qint64, kComparedParts> parts{};
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    const QStringList texts = (plus < 0 ? version : version.left(plus)).split(QLatin1Char('.'));
    for (int i = 0; i < kComparedParts && i < texts.size(); ++i) {
        bool ok = false;
        const qint64 value = texts.at(i).trimmed().toLongLong(&ok, 10);
        parts[i] = ok ? value : 0;
    }
    return parts;
}

} // namespace

UpdateChecker::UpdateChecker(ApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

UpdateChecker &UpdateChecker::instance()
{
    // Never destroyed: the one answer of the run outlives every home shell.
    static auto *checker = new UpdateChecker(ApiClient::instance());
    return *checker;
}

QCoro::Task<std::optional<QString>> UpdateChecker::newerVersion()
{
    // The checker may be destroyed while the coroutine is suspended, so m_latest is read after the
    // wait only while this pointer still holds.
    QPointer self(this);
    if (!m_started) {
        // Set before the wait, so a call arriving during the request joins it instead of sending
        // another.
        m_started = true;
        co_await fetchLatestVersion();
    } else if (!m_done) {
        co_await qCoro(this, &UpdateChecker::checked);
    }
    if (!self)
        co_return std::nullopt;
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
    co_return std::optional<QString>(m_latest);
}

QCoro::Task<> UpdateChecker::fetchLatestVersion()
{
    QPointer self(this);
    std::optional<QString> found;
    QueryParams query;
    query.append(std::make_pair(QStringLiteral("platform"), kPlatform));
    try {
        const QJsonValue answer = co_await m_api.get(QStringLiteral("/version"), std::move(query));
        const QString text = answer.isObject() ? jsonTextForm(answer.toObject().value(QStringLiteral("latest")))
                                               : QString();
        // The pattern is checked first because the comparison reads unreadable parts as 0: "9.x"
        // would otherwise count as 9.0.0.
        if (matchesVersionPattern(text) && isNewerVersion(text, ApiClient::appVersion))
            found = text;
    } catch (...) {
        // No notice this run; the server is not asked again.
        qCDebug(lcUpdate) << "version check failed";
    }
    if (!self)
        co_return;
    // The result and the done mark are in place before the signal, which resumes waiting
    // newerVersion() calls that read m_latest.
    m_latest = found;
    m_done = true;
    emit checked();
}

bool UpdateChecker::isNewerVersion(const QString &version, const QString &current)
{
    const auto given = versionParts(version);
    const auto own = versionParts(current);
    // The first differing part decides, compared as numbers: 1.10.0 is newer than 1.9.5 because 10
    // is greater than 9. Equal versions fall through to false.
    for (int i = 0; i < kComparedParts; ++i) {
        if (given[i] != own[i])
            return given[i] > own[i];
    }
    return false;
}

bool UpdateChecker::matchesVersionPattern(const QString &text)
{
    // Anchored rather than ^...$, which would accept a trailing newline; [0-9]
    // rather than \d, which also takes Persian and Arabic digits.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,4}(\\.[0-9]{1,4}){1,2}")));
    return pattern.match(text).hasMatch();
}

QString UpdateChecker::downloadPageUrl(const QString &apiBaseUrl)
{
    const QUrl base(apiBaseUrl);
    const QString scheme = base.scheme();
    if (!base.isValid() || base.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(base.host());
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    // Only a port other than the scheme's default is kept: under https, 8443 stays and 443 is
    // dropped.
    if (base.port() != -1 && base.port() != defaultPort)
        origin.setPort(base.port());
    origin.setPath(QStringLiteral("/app"));
    return origin.toString();
}

QString UpdateChecker::promptMessage(const QString &version, const QString &current)
{
    return QStringLiteral("نسخهٔ ") + toPersianDigits(version) + QStringLiteral(" اپ تارول منتشر شده است (نسخهٔ شما: ")
        + toPersianDigits(current)
        + QStringLiteral("). برای امنیت و کارکردِ بهتر، نسخهٔ تازه را از سایت دانلود و نصب کنید.");
}

} // namespace tarovel
