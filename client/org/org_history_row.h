#pragma once

#include "org_history.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace tarovel {

class IconAction;
class KitLabel;

// One conversation of the history: its title over who held it, on which
// account and when, and, when it can be opened, an open button at the end. A
// hairline above it parts it from the row before.
class OrgHistoryRow : public QWidget
{
    Q_OBJECT
public:
    explicit OrgHistoryRow(const OrgChat &chat, bool dividerAbove = false, QWidget *parent = nullptr);

    // The member, the account and the date, joined by " · "; empty parts keep
    // their separators.
    static QString metaText(const OrgChat &chat);

    bool hasDividerAbove() const { return m_dividerAbove; }
    KitLabel *titleLabel() const { return m_title; }
    KitLabel *metaLabel() const { return m_meta; }
    // Null when the row has nothing to open.
    IconAction *openButton() const { return m_open; }
    // An empty action disables the button (while a row is opening).
    void setOpenAction(std::function<void()> action);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();

    bool m_dividerAbove;
    KitLabel *m_title;
    KitLabel *m_meta;
    IconAction *m_open = nullptr;
};

} // namespace tarovel
