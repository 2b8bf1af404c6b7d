#pragma once

#include <QByteArray>

namespace engine {

// The answer side of one message. Implementations answer at most once and,
// when destroyed unanswered, answer "not implemented", so a caller never waits
// for ever. The virtual destructor keeps deletion in the module that made it.
class BinaryReply
{
public:
    virtual ~BinaryReply() = default;

    // An empty reply means "not implemented". Calls after the first are ignored.
    virtual void send(const QByteArray &reply) = 0;
    virtual bool isAnswered() const = 0;

protected:
    BinaryReply() = default;
    BinaryReply(const BinaryReply &) = delete;
    BinaryReply &operator=(const BinaryReply &) = delete;
};

} // namespace engine
