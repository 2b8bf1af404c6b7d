#pragma once

#include "kit_label.h"

namespace tarovel {

// The caption above a form field: 13 / 700 in the text colour, 6 below it.
class FieldLabel : public KitLabel
{
    Q_OBJECT
public:
    explicit FieldLabel(const QString &text = {}, QWidget *parent = nullptr);
};

} // namespace tarovel
