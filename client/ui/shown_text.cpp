#include "shown_text.h"

#include <QTextBoundaryFinder>

namespace tarovel {

namespace {

const QChar kEllipsis(0x2026);

// Whether a cut is a boundary depends on the character after it, which may
// be a surrogate pair; a few more units give the rules all they read.
constexpr qsizetype kLookAhead = 4;

} // namespace

QString shownText(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    const qsizetype room = qMax<qsizetype>(0, maxChars - 1);
    // Only the head is read: finding boundaries in all of a huge text would
    // cost what the cut is there to save.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.left(room + kLookAhead));
    graphemes.setPosition(room);
    qsizetype cut = graphemes.isAtBoundary() ? room : graphemes.toPreviousBoundary();
    if (cut <= 0) {
        // One cluster longer than the bound (a letter under endless marks):
        // cut between code points instead.
        cut = room;
        if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
            --cut;
    }
    while (cut > 0 && text.at(cut - 1).isSpace())
        --cut;
    return text.left(cut) + kEllipsis;
}

} // namespace tarovel
