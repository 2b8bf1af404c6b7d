#pragma once

#include "app_tokens.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QPainter;

namespace tarovel {

// The dialog theme shared by every centred dialog surface.
constexpr qreal kDialogRadius = tokens::dialog::cornerRadius;
constexpr qreal kDialogTitlePx = tokens::dialog::title.px;
constexpr int kDialogTitleWeight = tokens::dialog::title.weight;
constexpr qreal kDialogContentPx = tokens::dialog::contentPx;
constexpr qreal kDialogContentLineHeight = tokens::dialog::contentLineHeight;

// The surface fill with a 1 px divider border, in rect at kDialogRadius.
void paintDialogSurface(QPainter &painter, const QRectF &rect);
// The elevation-8 shadow under the whole surface, painted by an underlay.
void addDialogShadow(QWidget *surface);

class PanelButton;

// The confirmation dialog's surface: title, message, and a row of the confirm
// button (taking the remaining width) and "انصراف".
class ConfirmDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kRadius = kDialogRadius;

    ConfirmDialog(const QString &title, const QString &message, const QString &confirmLabel, bool destructive,
                  QWidget *parent = nullptr);

    PanelButton *confirmButton() const { return m_confirm; }
    PanelButton *cancelButton() const { return m_cancel; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // Pressed confirm (true) or cancel (false).
    void answered(bool confirmed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_message;
    PanelButton *m_confirm;
    PanelButton *m_cancel;
};

// Asks over the context's window and resolves true only when the confirm
// button was pressed; cancel, a tap outside, Escape, a window without
// WindowLayers or a window that goes away all give false.
QCoro::Task<bool> confirmAction(QWidget *context, const QString &title, const QString &message,
                                const QString &confirmLabel, bool destructive = false);

} // namespace tarovel
