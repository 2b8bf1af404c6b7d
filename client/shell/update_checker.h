#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace tarovel {

class ApiClient;

// Asks the panel once per process whether a newer client exists. The answer
// outlives the home shell: a later sign-in in the same run gets the finished
// result, and a notice once shown never comes back.
class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    // The server's contract names the platform; the Linux build asks as Windows does.
    static inline const QString kPlatform = QStringLiteral("windows");

    explicit UpdateChecker(ApiClient &api, QObject *parent = nullptr);
    static UpdateChecker &instance();

    // The newer version, or none. The first call asks the server; every later
    // call waits for that same answer.
    QCoro::Task<std::optional<QString>> newerVersion();

    const std::optional<QString> &latestVersion() const { return m_latest; }
    bool isDone() const { return m_done; }
    bool prompted() const { return m_prompted; }
    void setPrompted() { m_prompted = true; }
    ApiClient &api() const { return m_api; }

    // Against the client's own version: parts after "+" dropped, three parts compared.
    static bool isNewerVersion(const QString &version, const QString &current);
    // Two or three groups of one to four ASCII digits joined by dots, nothing else.
    static bool matchesVersionPattern(const QString &text);
    // The origin of the API base address followed by "/app"; empty when the
    // address has no http or https origin.
    static QString downloadPageUrl(const QString &apiBaseUrl);
    static QString promptMessage(const QString &version, const QString &current);

signals:
    // The one check of this run has ended, with or without a newer version.
    void checked();

private:
    QCoro::Task<> fetchLatestVersion();

    ApiClient &m_api;
    bool m_started = false;
    bool m_done = false;
    std::optional<QString> m_latest;
    bool m_prompted = false;
};

} // namespace tarovel
