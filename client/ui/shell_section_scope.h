#pragma once

#include <QWidget>

namespace tarovel {

// The marker the home shell puts around the pages of its secondary sections,
// so a SectionPage inside leaves the heading to the shell. Carries no data.
class ShellSectionScope : public QWidget
{
    Q_OBJECT
public:
    explicit ShellSectionScope(QWidget *child = nullptr, QWidget *parent = nullptr);

    // Takes ownership; replaces (and deletes) the previous child.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child = nullptr;
};

// True when a ShellSectionScope stands above the context (or is the context).
bool isInsideShellSection(const QWidget *context);

} // namespace tarovel
