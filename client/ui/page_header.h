#pragma once

#include <QWidget>

namespace tarovel {

class KitLabel;

// A page's title block: the accent bar beside the title and subtitle, 22 below.
class PageHeader : public QWidget
{
    Q_OBJECT
public:
    explicit PageHeader(const QString &title = {}, const QString &subtitle = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;

private:
    KitLabel *m_title;
    KitLabel *m_subtitle;
};

} // namespace tarovel
