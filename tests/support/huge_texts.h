#pragma once

#include <QString>

namespace testsupport {

// About a megabyte of server text (2^20 UTF-16 units), the size that froze
// pages before their labels were bounded.
constexpr qsizetype kHugeTextUnits = 1 << 20;

// Persian words with spaces between them, as a real text would run.
inline QString hugeWords()
{
    const QString words = QStringLiteral("سرورهای اروپا امشب در دسترس نیستند ");
    return words.repeated(kHugeTextUnits / words.size() + 1).left(kHugeTextUnits);
}

// One word with no break in it: the slowest text for a wrapping label.
inline QString hugeWord()
{
    return QString(kHugeTextUnits, QChar(0x0633));
}

} // namespace testsupport
