#pragma once

#include <QLayout>
#include <QList>

namespace tarovel {

// Children in runs from the start side at their preferred width (never wider
// than the row), wrapping to a new run when the next one does not fit. Runs
// are as high as their tallest child, which the others line up with at the
// top, or centred when asked.
class WrapRow : public QLayout
{
    Q_OBJECT
public:
    WrapRow(int spacing, int runSpacing, QWidget *parent = nullptr);
    ~WrapRow() override;

    // A line of a caption and badges of unequal heights reads centred.
    void setCentredRuns(bool centred);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Everything on one run.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_runSpacing;
    bool m_centred = false;
};

} // namespace tarovel
