#pragma once

#include <QString>

class QLineEdit;

namespace tarovel {

// ASCII digits of the text, Persian and Arabic-Indic digits mapped to their
// ASCII value, everything else dropped; at most the first 10 digits.
QString digitsOnly(const QString &text);

// Keeps a phone or code field to digitsOnly while the user types or pastes.
class DigitsOnlyFormatter
{
public:
    DigitsOnlyFormatter() = delete;

    static void attach(QLineEdit *edit);
};

} // namespace tarovel
