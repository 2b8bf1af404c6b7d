#pragma once

#include "engine/binary_reply.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace engine {

// The one interface that crosses between host and client: named channels
// carrying bytes. Deliberately no QObject, since each side links its own copy
// of the engine and only this vtable may be shared.
//
// Calls and replies are delivered queued on the GUI thread, never inside
// send(). A message to a channel without a handler is answered at once with an
// empty reply ("not implemented").
class BinaryMessenger
{
public:
    using ReplyCallback = std::function<void(const QByteArray &reply)>;
    using MessageHandler = std::function<void(const QByteArray &message, std::unique_ptr<BinaryReply> reply)>;

    virtual ~BinaryMessenger() = default;

    // reply may be empty when the sender does not care about the answer.
    virtual void send(const QString &channel, const QByteArray &message, ReplyCallback reply = {}) = 0;

    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const QString &channel, MessageHandler handler) = 0;

protected:
    BinaryMessenger() = default;
    BinaryMessenger(const BinaryMessenger &) = delete;
    BinaryMessenger &operator=(const BinaryMessenger &) = delete;
};

} // namespace engine
