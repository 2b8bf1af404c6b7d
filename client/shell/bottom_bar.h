#pragma once

#include "client/ui/app_tokens.h"

#include <QWidget>

#include <array>

namespace tarovel {

class BottomBarItem;
class ShadowUnderlay;

// The phone layout's floating bar of the four main sections, laid over the
// bottom of the pages. The owner places it with geometryIn().
class BottomBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSideMargin = tokens::bottomBar::sideMargin;
    static constexpr int kBottomMargin = tokens::bottomBar::bottomMargin;

    explicit BottomBar(QWidget *parent = nullptr);

    // Where the bar floats in an area of that size, above the bottom inset.
    static QRect geometryIn(const QSize &area, int bottomInset = 0);

    void setSelectedSection(int index);
    BottomBarItem *item(int index) const { return m_items[std::size_t(index)]; }

signals:
    void sectionTapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<BottomBarItem *, 4> m_items{};
    ShadowUnderlay *m_shadow;
};

} // namespace tarovel
