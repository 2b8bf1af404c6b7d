#pragma once

#include "client/ui/icons.h"

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace tarovel {

class KitLabel;
class LoadingSpinner;
class PanelButton;

// What a service tab shows instead of its page when it cannot open: an icon,
// a title, a message, and buttons to try again and to close the tab.
class TabErrorPanel : public QWidget
{
    Q_OBJECT

public:
    TabErrorPanel(Icon icon, const QString &title, const QString &message = {}, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString title() const;
    QString message() const;
    PanelButton *retryButton() const { return m_retry; }
    PanelButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void retryRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitLabel *m_title;
    KitLabel *m_message;
    PanelButton *m_retry;
    PanelButton *m_close;
};

// Covers a page while it loads: the page stays visible through it, but no
// pointer input reaches it. Shows and hides with a short fade.
class LoadingOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingOverlay(QWidget *parent = nullptr);
    ~LoadingOverlay() override;

    // Fades in or out; without animation the change is immediate.
    void setShown(bool shown, bool animated = true);
    // Where it is heading, whether or not the fade has finished.
    bool isShown() const { return m_shown; }
    bool isFading() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QWidget *m_box;
    LoadingSpinner *m_spinner;
    QGraphicsOpacityEffect *m_fade;
    QPropertyAnimation *m_animation;
    bool m_shown = false;
};

} // namespace tarovel
