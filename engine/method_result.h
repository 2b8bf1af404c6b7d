#pragma once

#include "engine/binary_reply.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace engine {

// The handler's side of one method call. It answers at most once, from the GUI
// thread, now or later; destroyed unanswered it answers "not implemented".
class MethodResult
{
public:
    explicit MethodResult(std::unique_ptr<BinaryReply> reply);
    ~MethodResult();

    MethodResult(const MethodResult &) = delete;
    MethodResult &operator=(const MethodResult &) = delete;

    // A value the codec cannot carry is answered as an "encode_failed" error.
    void success(const QVariant &value = {});
    void error(const QString &code, const QString &message = {}, const QVariant &details = {});
    void notImplemented();

    bool isAnswered() const;

private:
    void answer(const QByteArray &reply);

    std::unique_ptr<BinaryReply> m_reply;
};

} // namespace engine
