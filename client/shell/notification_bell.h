#pragma once

#include <QWidget>

namespace tarovel {

// The bell of the announcements button, with a red count pill once anything
// is unread. The pill rises a little above the bell's box, so the widget is
// that much taller than the box.
class NotificationBell : public QWidget
{
    Q_OBJECT

public:
    // Counts above this show as this.
    static constexpr int kMaxShownCount = 9;

    explicit NotificationBell(QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    // The pill's text, empty when there is no pill.
    QString pillText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 0;
};

} // namespace tarovel
