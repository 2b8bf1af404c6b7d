#pragma once

#include <QString>

namespace tarovel {

// A server text as a label may show it. Laying out a megabyte of text keeps
// the GUI thread busy for minutes, so what reaches a label is cut to a bound;
// models, error objects and values sent back keep the whole text.

// Far longer than any name, address, title or error line; short enough that
// a one-line field lays out in no time.
inline constexpr qsizetype kShownLineChars = 300;
// Far longer than any announcement or message a person writes.
inline constexpr qsizetype kShownBodyChars = 64 * 1024;

// Unchanged up to maxChars UTF-16 units; a longer text is cut at the last
// character boundary (never inside a surrogate pair or between a letter and
// its marks) that leaves room for "…", and ends in it.
QString shownText(const QString &text, qsizetype maxChars);

// Labels, hosts, ids, titles, error lines, snack texts.
inline QString shownLine(const QString &text)
{
    return shownText(text, kShownLineChars);
}

// Announcement bodies, messages.
inline QString shownBody(const QString &text)
{
    return shownText(text, kShownBodyChars);
}

} // namespace tarovel
