#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tarovel {

class WorkspaceController;
struct WorkspaceSession;

// The layer the home shell lays over the panel for the service workspace. It
// holds one page per session: a new session always gets a fresh page, and a
// hidden session keeps its page alive but out of sight, out of the focus
// chain and out of the way of every press on the panel beneath.
class WorkspaceHost : public QWidget
{
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *(const WorkspaceSession &session, QWidget *parent)>;

    explicit WorkspaceHost(WorkspaceController &workspace, PageFactory makePage = {}, QWidget *parent = nullptr);

    bool coversPanel() const { return m_covers; }
    QWidget *page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void dropPage();

    WorkspaceController &m_workspace;
    PageFactory m_makePage;
    QPointer<QWidget> m_page;
    // A page on its way out: the next one waits until it is gone, so the old
    // page's cookie wipe cannot reach the new page's cookies.
    QPointer<QWidget> m_leaving;
    int m_pageGeneration = -1;
    bool m_covers = false;
};

} // namespace tarovel
