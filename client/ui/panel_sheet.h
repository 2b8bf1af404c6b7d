#pragma once

#include "icons.h"

#include <QCoroTask>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace tarovel {

class KitLabel;

// The modal bottom sheet's surface: rounded top corners on surface, and one
// scrolling column of the handle, the header and the builder's components.
class PanelSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kTopRadius = 28;

    PanelSheet(const QString &title, const QString &subtitle = {}, Icon icon = Icon::none,
               QWidget *parent = nullptr);

    // Appends the components to the column, in order; takes ownership.
    void addComponents(const QList<QWidget *> &components);
    // The on-screen keyboard's height; the bottom padding grows by it.
    void setKeyboardInset(int inset);
    int keyboardInset() const { return m_keyboardInset; }

    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *column() const { return m_column; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updatePadding();

    QScrollArea *m_scroll;
    QWidget *m_column;
    QVBoxLayout *m_layout;
    int m_keyboardInset = 0;
};

// Builds the sheet's content; it receives the sheet, the context its
// components use to close it (closePanelSheet).
using PanelSheetBuilder = std::function<QList<QWidget *>(QWidget *sheet)>;

// Opens a modal bottom sheet over the context's window and resolves with the
// value it is closed with, or an invalid QVariant when it is dismissed (barrier
// tap, drag down, Escape) or the window has no WindowLayers.
QCoro::Task<QVariant> showPanelSheet(QWidget *context, const QString &title, PanelSheetBuilder builder,
                                     const QString &subtitle = {}, Icon icon = Icon::none);

// Closes the sheet that contains the widget with the result. False when the
// widget is in no open sheet.
bool closePanelSheet(const QWidget *inside, const QVariant &result = {});

} // namespace tarovel
