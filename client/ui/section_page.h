#pragma once

#include "app_bar.h"

#include <QString>
#include <QWidget>

namespace tarovel {

class IconAction;
class KitLabel;

// A page frame: inside a ShellSectionScope the child alone (the shell shows
// the heading); pushed as a route of its own, an app bar with the title, and
// a back button that closes exactly this route, over the child.
class SectionPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAppBarHeight = AppBar::kRowHeight;

    SectionPage(const QString &title, QWidget *child, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    QWidget *child() const { return m_child; }

    bool hasAppBar() const;
    AppBar *appBar() const { return m_appBar; }
    IconAction *backButton() const { return m_back; }

protected:
    bool event(QEvent *event) override;

private:
    void refresh();

    AppBar *m_appBar;
    IconAction *m_back;
    KitLabel *m_title;
    QWidget *m_child;
};

} // namespace tarovel
