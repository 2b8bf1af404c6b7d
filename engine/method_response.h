#pragma once

#include <QString>
#include <QVariant>

namespace engine {

// What a caller gets back: success with a value, an error with code, message
// and details, or "not implemented". Default-constructed it is the latter.
class MethodResponse
{
public:
    enum class Kind { notImplemented, success, error };

    MethodResponse() = default;

    static MethodResponse success(QVariant value = {})
    {
        MethodResponse response;
        response.m_kind = Kind::success;
        response.m_value = std::move(value);
        return response;
    }

    // A null message travels as null, any other as text.
    static MethodResponse error(QString code, QString message = {}, QVariant details = {})
    {
        MethodResponse response;
        response.m_kind = Kind::error;
        response.m_errorCode = std::move(code);
        response.m_errorMessage = std::move(message);
        response.m_value = std::move(details);
        return response;
    }

    static MethodResponse notImplemented() { return {}; }

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::success; }
    bool isError() const { return m_kind == Kind::error; }
    bool isNotImplemented() const { return m_kind == Kind::notImplemented; }

    // The success value; null otherwise.
    QVariant value() const { return isSuccess() ? m_value : QVariant(); }

    QString errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }
    QVariant errorDetails() const { return isError() ? m_value : QVariant(); }

private:
    Kind m_kind = Kind::notImplemented;
    QVariant m_value;
    QString m_errorCode;
    QString m_errorMessage;
};

} // namespace engine
