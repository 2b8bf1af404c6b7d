#include "invite_text.h"

#include <QRegularExpression>

namespace tarovel {

namespace {

// The line pattern keeps JavaScript's meaning of \s, \d and ".", which
// differs from PCRE's; the classes below spell it out.
// \s: JavaScript's white space and line terminators.
const QString kJsSpace = QStringLiteral("\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                                        "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

// Group 1 is lazy: as few characters as still let the line end at a name
// that does not start with an ASCII digit. \z, not $: PCRE's $ also matches
// before a final line feed. No Unicode properties: \d must stay ASCII.
const QRegularExpression &inviteLinePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^([+0-9\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}%1()\\-]{10,}?)"
                       "(?:[%1,\\t]+([^0-9][^\\n\\r\\x{2028}\\x{2029}]*))?\\z")
            .arg(kJsSpace));
    return pattern;
}

bool isJsSpace(char16_t c)
{
    switch (c) {
    case u'\t': case u'\n': case 0x0B: case u'\f': case u'\r': case u' ':
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Trims what JavaScript's trim() does: QString::trimmed() also takes U+0085
// and leaves U+FEFF.
QString jsTrimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isJsSpace(text.at(start).unicode()))
        ++start;
    while (end > start && isJsSpace(text.at(end - 1).unicode()))
        --end;
    return text.sliced(start, end - start).toString();
}

} // namespace

QList<InvitePerson> parseInviteText(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("\\n|;|\\x{060C}"));
    QList<InvitePerson> people;
    for (const QString &raw : text.split(separators)) {
        const QString piece = jsTrimmed(raw);
        if (piece.isEmpty())
            continue;
        const QRegularExpressionMatch match = inviteLinePattern().match(piece);
        InvitePerson person;
        if (match.hasMatch()) {
            person.phone = jsTrimmed(match.capturedView(1));
            if (match.hasCaptured(2))
                person.name = jsTrimmed(match.capturedView(2));
        } else {
            person.phone = piece;
        }
        people.append(person);
    }
    return people;
}

} // namespace tarovel
