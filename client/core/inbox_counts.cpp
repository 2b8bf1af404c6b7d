/*
 * Keeps one process-wide pair of badge counts; setValue stores the new pair before emitting
 * changed, so slots read current numbers.
 */
#include "inbox_counts.h"

namespace tarovel {

InboxCounts::InboxCounts(QObject *parent)
    : QObject(parent)
{
}

InboxCounts &InboxCounts::instance()
{
    static InboxCounts counts;
    return counts;
}

void InboxCounts::setValue(InboxCountsValue value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

InboxCounts &inboxCounts()
{
    return InboxCounts::instance();
}

} // namespace tarovel
