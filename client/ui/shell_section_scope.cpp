/*
 * Wraps one child in a layout without margins and lets a widget find out, by walking up its
 * parents, whether it sits in such a wrapper.
 */
#include "shell_section_scope.h"

#include <QVBoxLayout>

namespace tarovel {

ShellSectionScope::ShellSectionScope(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
}

void ShellSectionScope::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

bool isInsideShellSection(const QWidget *context)
{
    // parentWidget() also crosses window borders, so a dialog parented inside a section counts
    // too.
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (qobject_cast<const ShellSectionScope *>(w))
            return true;
    }
    return false;
}

} // namespace tarovel
