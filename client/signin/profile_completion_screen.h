#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>

class QLineEdit;
class QScrollArea;

namespace tarovel {

class ApiClient;
class AuthController;
class FieldLabel;
class KitLabel;
class MessengerChooser;
class PanelButton;
class ProfileApi;

// The last step of signing up: names and a messenger id, saved with PATCH
// "/profile". The home gate replaces it once the reloaded profile is complete.
class ProfileCompletionScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString telegram = QStringLiteral("telegram");
    static inline const QString bale = QStringLiteral("bale");

    ProfileCompletionScreen(AuthController &auth, ApiClient &api, QWidget *parent = nullptr);
    ~ProfileCompletionScreen() override;

    QString contactType() const { return m_contactType; }
    bool isBusy() const { return m_busy; }

    // Checks the form, saves it and reloads the profile; failures show as the
    // danger snack bar. Does nothing while a save is under way.
    QCoro::Task<> saveProfile();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm(QWidget *content);
    void chooseMessenger(const QString &value);
    bool checkForm();
    void setBusy(bool busy);
    void showError(const QString &message);
    void updateContactLabel();

    AuthController &m_auth;
    // Shared with a save under way, which may outlive the screen.
    std::shared_ptr<ProfileApi> m_profileApi;

    QString m_contactType = telegram;
    bool m_busy = false;
    bool m_shownOnce = false;

    QScrollArea *m_scroll = nullptr;
    QLineEdit *m_firstName = nullptr;
    QLineEdit *m_lastName = nullptr;
    QLineEdit *m_contactId = nullptr;
    KitLabel *m_firstNameError = nullptr;
    KitLabel *m_lastNameError = nullptr;
    KitLabel *m_contactIdError = nullptr;
    FieldLabel *m_contactLabel = nullptr;
    MessengerChooser *m_chooser = nullptr;
    PanelButton *m_saveButton = nullptr;
    PanelButton *m_signOutButton = nullptr;
};

} // namespace tarovel
