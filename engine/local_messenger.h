#pragma once

#include "engine/binary_messenger.h"

#include <memory>

namespace engine {

// Two connected in-process ends: what one end sends reaches the handler
// registered on the other. The host creates one and hands the client its end.
//
// Messages in flight never hold a pointer to an end: once the pair is gone a
// pending call is answered "not implemented", and a reply still outstanding
// reaches its caller's callback as usual.
class LocalMessenger
{
public:
    LocalMessenger();
    ~LocalMessenger();

    LocalMessenger(const LocalMessenger &) = delete;
    LocalMessenger &operator=(const LocalMessenger &) = delete;

    BinaryMessenger &hostEnd();
    BinaryMessenger &clientEnd();

private:
    struct Link;
    class End;

    std::shared_ptr<Link> m_link;
    std::unique_ptr<End> m_hostEnd;
    std::unique_ptr<End> m_clientEnd;
};

} // namespace engine
