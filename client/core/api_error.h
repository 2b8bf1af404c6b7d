#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace tarovel {

// The error of every panel request: a Persian message shown as it is, and the
// HTTP status when an answer arrived.
class ApiError : public std::exception
{
public:
    ApiError(QString message, std::optional<int> statusCode = std::nullopt)
        : m_message(std::move(message)), m_statusCode(statusCode) {}

    const QString &message() const { return m_message; }
    std::optional<int> statusCode() const { return m_statusCode; }
    const char *what() const noexcept override { return "ApiError"; }

private:
    QString m_message;
    std::optional<int> m_statusCode;
};

// An answer that arrived but has the wrong shape. Deliberately not an ApiError:
// screens show their own text for it.
class FormatError : public std::exception
{
public:
    explicit FormatError(QString detail) : m_detail(std::move(detail)), m_what(m_detail.toUtf8()) {}
    const QString &detail() const { return m_detail; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_detail;
    QByteArray m_what;
};

// A local failure (secure store, launcher, host channel) with a short reason for the log.
class LocalError : public std::exception
{
public:
    explicit LocalError(QString reason) : m_reason(std::move(reason)), m_what(m_reason.toUtf8()) {}
    const QString &reason() const { return m_reason; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_reason;
    QByteArray m_what;
};

} // namespace tarovel
