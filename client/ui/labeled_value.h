#pragma once

#include "icons.h"

#include <QWidget>

class QVBoxLayout;

namespace tarovel {

class IconGlyph;
class KitLabel;

// A small accent icon beside a caption over a value component.
class LabeledValue : public QWidget
{
    Q_OBJECT
public:
    explicit LabeledValue(Icon icon = Icon::none, const QString &label = {}, QWidget *value = nullptr,
                          QWidget *parent = nullptr);

    void setIcon(Icon icon);
    void setLabel(const QString &label);
    // Takes ownership; replaces (and deletes) the previous value.
    void setValue(QWidget *value);
    QWidget *value() const { return m_value; }

private:
    IconGlyph *m_icon;
    KitLabel *m_label;
    QWidget *m_value = nullptr;
    QVBoxLayout *m_column;
};

} // namespace tarovel
