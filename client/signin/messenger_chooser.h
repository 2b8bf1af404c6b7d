#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace tarovel {

class ShadowUnderlay;

struct MessengerOption
{
    QString value;
    QString label;
};

// A segmented choice between a few (value, label) options. It shows the
// selection it is given and reports every tap, the selected option's too; the
// owner decides and calls setSelected().
class MessengerChooser : public QWidget
{
    Q_OBJECT
public:
    using Callback = std::function<void(const QString &value)>;

    // ("telegram", "تلگرام") and ("bale", "بله"), in that order.
    static QList<MessengerOption> messengerOptions();

    MessengerChooser(QList<MessengerOption> options, QString selected, Callback onChosen,
                     QWidget *parent = nullptr);

    QString selected() const { return m_selected; }
    void setSelected(const QString &value);

    int optionCount() const { return m_buttons.size(); }
    // The option's tappable button, for keyboard focus, accessibility and tests.
    QAbstractButton *optionButton(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeOptions();
    QRect optionRect(int index) const;
    int selectedIndex() const;

    QList<MessengerOption> m_options;
    QString m_selected;
    Callback m_onChosen;
    QList<QAbstractButton *> m_buttons;
    ShadowUnderlay *m_glow = nullptr;
};

} // namespace tarovel
