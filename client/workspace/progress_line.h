#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace tarovel {

class WorkspacePageOps;

// The two-pixel line under the workspace's chrome: the current tab's load
// progress while it loads (a running stripe until the first figure comes),
// else a plain divider.
class ProgressLine : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressLine(WorkspacePageOps &page, QWidget *parent = nullptr);

    // Nothing while the tab is idle, 0 while it is indeterminate, else the fraction.
    std::optional<double> shownProgress() const { return m_progress; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    WorkspacePageOps &m_page;
    std::optional<double> m_progress;
    QVariantAnimation *m_run;
};

} // namespace tarovel
