#pragma once

#include "app_tokens.h"

#include <QLayout>
#include <QList>

namespace tarovel {

// Two top-aligned columns of equal width from the breakpoint up (start
// children in the first, end children in the second); narrower, one column
// of the start children followed by the end children. Children are stretched
// to their column's width.
class TwoColumnLayout : public QLayout
{
    Q_OBJECT
public:
    static constexpr int kDefaultBreakpoint = 760;
    static constexpr int kColumnGap = tokens::twoColumnLayout::columnGap;
    static constexpr int kChildGap = tokens::twoColumnLayout::childGap;

    explicit TwoColumnLayout(QWidget *parent = nullptr, int breakpoint = kDefaultBreakpoint);
    ~TwoColumnLayout() override;

    void addStartWidget(QWidget *widget);
    void addEndWidget(QWidget *widget);
    int breakpoint() const { return m_breakpoint; }
    // Whether the given width shows two columns.
    bool isTwoColumns(int width) const { return width >= m_breakpoint; }

    // addWidget() and addItem() append to the start column.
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
    struct Slot
    {
        QLayoutItem *item;
        bool end;
    };
    int arrange(const QRect &rect, bool apply) const;
    int stack(const QList<QLayoutItem *> &items, int x, int y, int width, bool apply) const;

    QList<Slot> m_slots;
    int m_breakpoint;
};

} // namespace tarovel
