#pragma once

#include <QObject>

namespace tarovel {

// An app-wide counter that screens watch to reload their data after something
// elsewhere changed it (a purchase, a redeemed gift).
class RefreshTick : public QObject
{
    Q_OBJECT
public:
    explicit RefreshTick(QObject *parent = nullptr);

    static RefreshTick &instance();

    int value() const { return m_value; }
    // Every bump is a change, so it always notifies.
    void bump();

signals:
    void changed();

private:
    int m_value = 0;
};

RefreshTick &refreshTick();

} // namespace tarovel
