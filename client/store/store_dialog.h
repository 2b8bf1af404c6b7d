#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tarovel {

// A centred dialog's surface for the store's own dialogs: the dialog look of
// the kit around one padded column, as wide as its content asks within the
// dialog limits.
class StoreDialog : public QWidget
{
    Q_OBJECT
public:
    explicit StoreDialog(QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    // The width the content would like, before the dialog limits.
    void setPreferredWidth(int width) { m_preferredWidth = width; updateGeometry(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    int m_preferredWidth = 0;
};

} // namespace tarovel
