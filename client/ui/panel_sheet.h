#pragma once

#include "icons.h"
#include "sheet_surface.h"

#include <QCoroTask>
#include <QList>
#include <QVariant>

#include <functional>

class QVBoxLayout;

namespace tarovel {

// The modal bottom sheet: its column holds the handle, the header and the
// builder's components.
class PanelSheet : public SheetSurface
{
    Q_OBJECT
public:
    PanelSheet(const QString &title, const QString &subtitle = {}, Icon icon = Icon::none,
               QWidget *parent = nullptr);

    // Appends the components to the column, in order; takes ownership.
    void addComponents(const QList<QWidget *> &components);
    // The on-screen keyboard's height; the bottom padding grows by it.
    void setKeyboardInset(int inset);
    int keyboardInset() const { return m_keyboardInset; }

private:
    void updatePadding();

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
