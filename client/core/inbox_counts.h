#pragma once

#include <QObject>

namespace tarovel {

struct InboxCountsValue
{
    int gifts = 0;
    int invites = 0;

    friend bool operator==(const InboxCountsValue &, const InboxCountsValue &) = default;
};

// The pending gifts and invitations shown as badges across the shell.
class InboxCounts : public QObject
{
    Q_OBJECT
public:
    explicit InboxCounts(QObject *parent = nullptr);

    static InboxCounts &instance();

    InboxCountsValue value() const { return m_value; }
    // Notifies only on a real change, so periodic polls do not repaint badges.
    void setValue(InboxCountsValue value);

signals:
    void changed();

private:
    InboxCountsValue m_value;
};

InboxCounts &inboxCounts();

} // namespace tarovel
