#pragma once

#include <QWidget>

class QAbstractButton;

namespace tarovel {

class CompactIconButton;
class KitLabel;
class ToastNotifier;

// The workspace's line for the app-wide toast, across the page's full width
// above the web views. It shows the notifier's current toast and is hidden
// while there is none; it keeps no copy of its own.
class ToastBar : public QWidget
{
    Q_OBJECT
public:
    // nullptr = the process-wide notifier.
    explicit ToastBar(ToastNotifier *notifier = nullptr, QWidget *parent = nullptr);

    KitLabel *message() const { return m_message; }
    // nullptr unless the toast has both a label and an action.
    QAbstractButton *actionButton() const { return m_action; }
    CompactIconButton *closeButton() const { return m_close; }
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    ToastNotifier *m_notifier;
    KitLabel *m_message;
    QAbstractButton *m_action = nullptr;
    CompactIconButton *m_close;
};

} // namespace tarovel
