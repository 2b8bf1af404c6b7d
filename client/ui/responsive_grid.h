#pragma once

#include <QLayout>
#include <QList>

namespace tarovel {

// Equal tiles in wrapping runs from the start side. The column count follows
// the available width: as many minimum tiles as fit, never more columns than
// children once there are two or more, and at least one.
class ResponsiveGrid : public QLayout
{
    Q_OBJECT
public:
    ResponsiveGrid(int minTileWidth, int gap, QWidget *parent = nullptr);
    ~ResponsiveGrid() override;

    static int columnsFor(int width, int childCount, int minTileWidth, int gap);
    static int tileWidthFor(int width, int columns, int gap);

    int minTileWidth() const { return m_minTile; }
    int gap() const { return m_gap; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_minTile;
    int m_gap;
};

} // namespace tarovel
