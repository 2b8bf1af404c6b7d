#include "selectable_button_accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace tarovel {

namespace {

// Marks the buttons the factory takes; the classes have no meta object of
// their own to be found by.
constexpr char kSelectableProperty[] = "tarovelSelectableButton";

class SelectableButtonAccessible : public QAccessibleWidget
{
public:
    explicit SelectableButtonAccessible(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            // A painted button may keep its label in the accessible name only.
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && button()->isEnabled())
            button()->click();
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// Asked before Qt's own factory, once per class up the chain.
QAccessibleInterface *selectableButtonFactory(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (button && button->property(kSelectableProperty).toBool())
        return new SelectableButtonAccessible(button);
    return nullptr;
}

} // namespace

void announceAsSelectableButton(QAbstractButton *button)
{
    static const bool installed = [] {
        QAccessible::installFactory(selectableButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (button)
        button->setProperty(kSelectableProperty, true);
}

} // namespace tarovel
