#pragma once

#include <QList>
#include <QString>

namespace tarovel {

// One person of an "invite" action; the name goes out only when not empty.
struct InvitePerson
{
    QString phone;   // as typed: the server decides which numbers are bad
    QString name;

    bool operator==(const InvitePerson &) const = default;
};

// The people of a pasted invitation text: one per line, semicolon or Arabic
// comma, a number of at least ten characters optionally followed by a name.
// Never fails: a piece that is not a number and a name becomes a phone alone.
QList<InvitePerson> parseInviteText(const QString &text);

} // namespace tarovel
