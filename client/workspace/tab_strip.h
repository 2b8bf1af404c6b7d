#pragma once

#include "client/workspace/workspace_tabs.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QScrollArea;
class QTimer;

namespace tarovel {

class CompactIconButton;
class FadingTitle;
class TabUiState;
class WorkspaceOptionsMenu;
class WorkspacePageOps;

// The width of every chip: the chip area less the new-tab button's room,
// shared by the tabs, within the bounds of the window's layout.
int tabChipWidth(int areaWidth, int tabCount, bool wide);

// A drag reports the index the chip ended at; the page takes the slot it is
// dropped before, which lies one further on when the chip moved towards the end.
int reorderInsertIndex(int from, int to);

// One tab of the strip: its state's mark, its title and a close button.
class TabChip : public QAbstractButton
{
    Q_OBJECT
public:
    TabChip(const WorkspaceTab &tab, int width, bool isCurrent, std::function<void()> onSelect,
            std::function<void()> onClose, QWidget *parent = nullptr);

    WorkspaceTabId tabId() const { return m_tab.id; }
    void setTab(const WorkspaceTab &tab);
    void setChipWidth(int width);
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    bool isHovered() const { return m_hovered; }
    // Follows the tab's load state from now on; nullptr shows the tab at rest.
    void setUiState(TabUiState *state);
    // Wide windows drag at once, narrow ones after a long press.
    void setDragAtOnce(bool atOnce) { m_dragAtOnce = atOnce; }

    QString title() const;
    CompactIconButton *closeButton() const { return m_close; }
    // The mark before the title: a spinner, the blank tab's icon or the service's logo.
    QWidget *leading() const { return m_leading; }
    QColor backgroundColor() const;

signals:
    void dragStarted();
    // Horizontal distance from the press, in screen pixels.
    void dragMoved(int dx);
    void dragFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Checked means current, which only the page changes: a click does not toggle it.
    void nextCheckState() override {}

private:
    void refreshLeading();
    void refreshTitle();
    void startDrag();
    // The start padding sits on the reading side; a layout's margins do not turn with the direction.
    void placePadding();

    WorkspaceTab m_tab;
    bool m_current;
    bool m_hovered = false;
    bool m_dragAtOnce = true;
    bool m_dragging = false;
    bool m_longPressed = false;
    QPoint m_pressAt;
    std::function<void()> m_onSelect;
    std::function<void()> m_onClose;
    QPointer<TabUiState> m_state;
    QMetaObject::Connection m_stateConnection;
    enum class LeadKind { spinner, blank, logo };
    LeadKind m_leadKind = LeadKind::logo;
    QWidget *m_leadBox;
    QWidget *m_leading = nullptr;
    FadingTitle *m_title;
    CompactIconButton *m_close;
    QTimer *m_longPress;
};

// The workspace's row of tab chips, the new-tab button after them and, on
// narrow windows, the options menu at the end.
class TabStrip : public QWidget
{
    Q_OBJECT
public:
    TabStrip(WorkspacePageOps &page, bool wide, QWidget *parent = nullptr);

    bool isWide() const { return m_wide; }
    // In strip order.
    QList<TabChip *> chips() const;
    TabChip *chip(WorkspaceTabId id) const { return m_chips.value(id); }
    QScrollArea *chipArea() const { return m_scroll; }
    CompactIconButton *newTabButton() const { return m_newTab; }
    WorkspaceOptionsMenu *optionsMenu() const { return m_menu; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void layoutChips();
    void showCurrentChip();
    void placeChips(int draggedTo);
    int chipSlotAt(int index) const;
    void dragTo(TabChip *chip, int dx);
    void drop(TabChip *chip);

    WorkspacePageOps &m_page;
    bool m_wide;
    QScrollArea *m_scroll;
    QWidget *m_row;
    CompactIconButton *m_newTab;
    WorkspaceOptionsMenu *m_menu = nullptr;
    QHash<WorkspaceTabId, TabChip *> m_chips;
    QList<WorkspaceTabId> m_order;
    int m_chipWidth = 0;
    // While a chip is dragged: its index when the drag began and where it would land.
    QPointer<TabChip> m_dragged;
    int m_dragFrom = -1;
    int m_dragTo = -1;
    int m_dragDx = 0;
};

} // namespace tarovel
