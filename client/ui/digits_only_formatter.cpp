/*
 * Reduces text to at most ten ASCII digits and applies that to a line edit on every user edit.
 * Text set by the program does not pass through the filter.
 */
#include "digits_only_formatter.h"

#include <QLineEdit>

namespace tarovel {

QString digitsOnly(const QString &text)
{
    // The limit counts digits kept, not characters read: "+98 ۹۱۲" gives "98912", with the plus
    // and the space dropped.
    constexpr qsizetype kMaxDigits = 10;
    QString result;
    result.reserve(kMaxDigits);
    for (const char32_t cp : QStringView(text).toUcs4()) {
        char32_t zero = 0;
        if (cp >= U'0' && cp <= U'9')
            zero = U'0';
        else if (cp >= U'\u06F0' && cp <= U'\u06F9')
            zero = U'\u06F0';
        else if (cp >= U'\u0660' && cp <= U'\u0669')
            zero = U'\u0660';
        else
            continue;
        // The offset from the script's own zero is the digit's value: U+06F3 minus U+06F0 is 3,
        // giving '3'.
        result.append(QLatin1Char(char('0' + (cp - zero))));
        if (result.size() == kMaxDigits)
            break;
    }
    return result;
}

void DigitsOnlyFormatter::attach(QLineEdit *edit)
{
    if (!edit)
        return;
    // textEdited fires only for user input, so the setText below cannot loop.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString cleaned = digitsOnly(text);
        // Leaving clean text alone keeps the cursor in place during edits in the middle.
        if (cleaned == text)
            return;
        edit->setText(cleaned);
        edit->setCursorPosition(int(cleaned.size()));
    });
}

} // namespace tarovel
