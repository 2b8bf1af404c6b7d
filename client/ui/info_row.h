#pragma once

#include "icons.h"

#include <QWidget>

namespace tarovel {

class IconBox;
class KitLabel;

// An icon tile, a muted label and a bold value at the row's end. Phone
// numbers and codes set the value left to right.
class InfoRow : public QWidget
{
    Q_OBJECT
public:
    explicit InfoRow(Icon icon = Icon::none, const QString &label = {}, const QString &value = {},
                     bool valueLeftToRight = false, QWidget *parent = nullptr);

    void setIcon(Icon icon);
    void setLabel(const QString &label);
    void setValue(const QString &value);
    void setValueLeftToRight(bool ltr);
    QString value() const;

private:
    IconBox *m_icon;
    KitLabel *m_label;
    KitLabel *m_value;
};

} // namespace tarovel
