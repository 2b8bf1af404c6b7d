#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_call.h"
#include "engine/method_response.h"
#include "engine/method_result.h"

#include <QCoro/QCoroTask>
#include <QLatin1String>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace engine {

// Error codes the channel itself answers with, on either side.
inline constexpr QLatin1String kDecodeFailed{"decode_failed"};
inline constexpr QLatin1String kEncodeFailed{"encode_failed"};

// A named channel of method calls over a messenger, encoded with the standard
// method codec. The messenger must outlive the channel.
class MethodChannel
{
public:
    using ResponseCallback = std::function<void(const MethodResponse &response)>;
    using MethodCallHandler = std::function<void(const MethodCall &call, std::unique_ptr<MethodResult> result)>;

    MethodChannel(BinaryMessenger &messenger, QString name);
    // Removes the handler this channel set, if any.
    ~MethodChannel();

    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const { return m_name; }

    // The response arrives queued on the GUI thread. Once sent, the task no
    // longer touches this channel, so the channel may go away while it waits.
    QCoro::Task<MethodResponse> invokeMethod(QString method, QVariant arguments = {});
    // onResponse is called exactly once, queued, unless the application is gone.
    void invokeMethod(const QString &method, const QVariant &arguments, ResponseCallback onResponse);

    // An empty handler removes it. A call that cannot be decoded is answered
    // with a "decode_failed" error without reaching the handler.
    void setMethodCallHandler(MethodCallHandler handler);

private:
    BinaryMessenger &m_messenger;
    QString m_name;
    bool m_hasHandler = false;
};

} // namespace engine
