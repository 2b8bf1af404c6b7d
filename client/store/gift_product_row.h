#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace tarovel {

class KitLabel;

// A name from the server set into a Persian line as one unit, in its own
// direction: a Latin name would otherwise carry the digits after it into
// its own left-to-right run ("ChatGPT Plus · ۳۰ روز" read as "روز" first).
QString isolatedName(const QString &name);
// A number as the user typed it, kept left to right: spaces between its
// groups would otherwise reverse their order.
QString isolatedNumber(const QString &number);
class ServiceLogo;

// The head of a gift plan's tile and of a history row: the service's logo
// beside a title over a quiet line, and an optional widget at the row's end.
// Every text is shown as plain text.
class GiftProductRow : public QWidget
{
    Q_OBJECT
public:
    explicit GiftProductRow(QWidget *parent = nullptr);

    void setLogo(const QString &type, const std::optional<QString> &icon, const QString &productName);
    void setTitle(const QString &title);
    // Empty = no line.
    void setDetail(const QString &detail);
    // Takes ownership; at the row's end, centred on it. Once per row.
    void addTrailing(QWidget *trailing);

    ServiceLogo *logo() const { return m_logo; }
    KitLabel *titleLabel() const { return m_title; }
    KitLabel *detailLabel() const { return m_detail; }

private:
    ServiceLogo *m_logo;
    KitLabel *m_title;
    KitLabel *m_detail;
    QHBoxLayout *m_row;
};

} // namespace tarovel
