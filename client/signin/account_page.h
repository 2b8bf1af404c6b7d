#pragma once

#include <QWidget>

class QStackedLayout;

namespace tarovel {

class AuthController;
class FitLabel;
class InfoRow;
class KitLabel;
class LoadingSpinner;
class PageBody;

// The signed-in user's profile and purchase figures, as the session holds
// them; it updates whenever the session notifies and loads nothing itself.
class AccountPage : public QWidget
{
    Q_OBJECT
public:
    explicit AccountPage(AuthController &auth, QWidget *parent = nullptr);
    ~AccountPage() override;

private:
    PageBody *buildBody();
    void refresh();

    AuthController &m_auth;
    QStackedLayout *m_stack;
    LoadingSpinner *m_spinner;
    PageBody *m_body;
    KitLabel *m_name = nullptr;
    KitLabel *m_since = nullptr;
    InfoRow *m_phone = nullptr;
    InfoRow *m_messenger = nullptr;
    InfoRow *m_joined = nullptr;
    FitLabel *m_purchaseCount = nullptr;
    FitLabel *m_totalSpent = nullptr;
};

} // namespace tarovel
