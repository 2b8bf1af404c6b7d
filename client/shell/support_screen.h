#pragma once

#include "support_contact.h"
#include "support_service.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

namespace tarovel {

class ApiClient;
class LoadingSpinner;
class PageBody;

// The support page: the ways to reach support, each opened or copied.
class SupportScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SupportScreen(ApiClient &api, QWidget *parent = nullptr);
    ~SupportScreen() override;

    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<SupportContact> &contacts() const { return m_contacts; }

    // Reads the contacts again (pull-to-refresh, F5, the error look's retry).
    QCoro::Task<> loadSupportContacts();

signals:
    // After every change of the look: loading started, a list or an error shown.
    void changed();

private:
    void rebuild();
    QWidget *buildContent();

    SupportService m_service;
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<SupportContact> m_contacts;
    quint64 m_generation = 0;

    LoadingSpinner *m_spinner;
    PageBody *m_body;
    QWidget *m_content = nullptr;
};

} // namespace tarovel
