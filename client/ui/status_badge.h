#pragma once

#include "icons.h"
#include "tone.h"

#include <QWidget>

class QHBoxLayout;

namespace tarovel {

class IconGlyph;
class KitLabel;
class ShadowUnderlay;

// A pill with a short label in a tone, optionally led by a dot or an icon.
class StatusBadge : public QWidget
{
    Q_OBJECT
public:
    explicit StatusBadge(const QString &label = {}, Tone tone = Tone::neutral, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const;
    void setTone(Tone tone);
    Tone tone() const { return m_tone; }
    void setDot(bool dot);
    void setIcon(Icon icon);

    static QColor badgeFill(Tone tone);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Tone m_tone;
    bool m_dot = false;
    QWidget *m_dotWidget;
    IconGlyph *m_icon;
    KitLabel *m_label;
    ShadowUnderlay *m_glow;
};

} // namespace tarovel
