/*
 * Links two in-process ends through a shared Link with one handler table per side, 0 for the host
 * and 1 for the client. send() posts a task to the GUI thread, which looks up the other side's
 * handler when it runs and gives it a LocalReply that posts the answer back. The tables have no
 * lock, so handlers must be set on the GUI thread, where those tasks read them.
 */
#include "engine/local_messenger.h"

#include "engine/gui_thread.h"

#include <QHash>
#include <QtGlobal>

#include <array>
#include <exception>

namespace engine {

namespace {

// Owns only the caller's callback, so it stays valid whatever happens to the
// messenger after the handler took it.
class LocalReply final : public BinaryReply
{
public:
    explicit LocalReply(BinaryMessenger::ReplyCallback callback) : m_callback(std::move(callback)) {}

    ~LocalReply() override
    {
        // A handler that drops its reply unanswered still gives the caller an empty answer.
        if (!m_answered)
            send(QByteArray());
    }

    void send(const QByteArray &reply) override
    {
        if (m_answered)
            return;
        m_answered = true;
        if (!m_callback)
            return;
        // Queued, so the callback never runs inside the handler that answers.
        postToGuiThread([callback = std::move(m_callback), reply] { callback(reply); });
        m_callback = nullptr;
    }

    bool isAnswered() const override { return m_answered; }

private:
    BinaryMessenger::ReplyCallback m_callback;
    bool m_answered = false;
};

} // namespace

struct LocalMessenger::Link
{
    std::array<QHash<QString, BinaryMessenger::MessageHandler>, 2> handlers;
};

class LocalMessenger::End final : public BinaryMessenger
{
public:
    End(std::shared_ptr<Link> link, int side) : m_link(std::move(link)), m_side(side) {}

    // Messages still queued for this side then find no handler.
    ~End() override { m_link->handlers[m_side].clear(); }

    void send(const QString &channel, const QByteArray &message, ReplyCallback reply) override
    {
        const int peer = 1 - m_side;
        // The weak pointer keeps a queued task from prolonging the pair's life.
        postToGuiThread([weakLink = std::weak_ptr<Link>(m_link), peer, channel, message,
                         reply = std::move(reply)]() mutable {
            // Made before the checks, so each early return destroys it and thereby answers the
            // caller.
            auto binaryReply = std::make_unique<LocalReply>(std::move(reply));
            const std::shared_ptr<Link> link = weakLink.lock();
            if (!link)
                return; // the pair is gone: the reply answers "not implemented"
            // A copy, so a handler that replaces or removes itself keeps running.
            const MessageHandler handler = link->handlers[peer].value(channel);
            if (!handler)
                return;
            try {
                // If the handler throws while it still holds the reply, unwinding destroys it and
                // the caller gets the empty answer.
                handler(message, std::move(binaryReply));
            } catch (const std::exception &e) {
                qWarning("engine: handler of channel %s threw: %s", qPrintable(channel), e.what());
            } catch (...) {
                qWarning("engine: handler of channel %s threw", qPrintable(channel));
            }
        });
    }

    void setMessageHandler(const QString &channel, MessageHandler handler) override
    {
        if (handler)
            m_link->handlers[m_side].insert(channel, std::move(handler));
        else
            m_link->handlers[m_side].remove(channel);
    }

private:
    std::shared_ptr<Link> m_link;
    int m_side;
};

LocalMessenger::LocalMessenger()
    : m_link(std::make_shared<Link>())
    , m_hostEnd(std::make_unique<End>(m_link, 0))
    , m_clientEnd(std::make_unique<End>(m_link, 1))
{
}

// Defined here because End is incomplete in the header and unique_ptr needs the full type to
// delete it.
LocalMessenger::~LocalMessenger() = default;

BinaryMessenger &LocalMessenger::hostEnd()
{
    return *m_hostEnd;
}

BinaryMessenger &LocalMessenger::clientEnd()
{
    return *m_clientEnd;
}

} // namespace engine
