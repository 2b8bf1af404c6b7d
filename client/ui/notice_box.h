#pragma once

#include "tone.h"

#include <QWidget>

namespace tarovel {

class IconGlyph;
class KitLabel;

// A tinted box with a mark, an optional title and one paragraph made of a
// text, an optional bold part and an optional tail, in that order.
class NoticeBox : public QWidget
{
    Q_OBJECT
public:
    explicit NoticeBox(Tone tone = Tone::info, const QString &text = {}, QWidget *parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return m_tone; }
    // Empty = no title.
    void setTitle(const QString &title);
    void setText(const QString &text, const QString &bold = {}, const QString &tail = {});
    QString paragraph() const;

    QColor textColor() const;
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone m_tone;
    IconGlyph *m_mark;
    KitLabel *m_title;
    KitLabel *m_body;
};

} // namespace tarovel
