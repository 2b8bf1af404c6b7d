/*
 * Puts an app bar over a child widget and keeps the bar's visibility, back button and leading
 * margin in step with where the page sits. The constructor builds the widgets once; refresh() then
 * derives those three from the page's ancestors and the route stack. event() runs it again on
 * reparenting and on show, because a page built before it is placed cannot know its surroundings
 * yet.
 */
#include "section_page.h"

#include "app_palette.h"
#include "icon_action.h"
#include "kit_label.h"
#include "shell_section_scope.h"
#include "window_layers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::sectionPage;

} // namespace

SectionPage::SectionPage(const QString &title, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_appBar = new AppBar;
    m_appBar->setObjectName(QStringLiteral("sectionAppBar"));
    m_appBar->setRowMargins(st::leadingInset, st::leadingInset);
    QHBoxLayout *bar = m_appBar->row();

    m_back = new IconAction(Icon::arrowForward, QStringLiteral("بازگشت"));
    m_back->setObjectName(QStringLiteral("backButton"));
    // Turns null when the page is destroyed, so the action does nothing if it is called after
    // that.
    QPointer<SectionPage> self(this);
    m_back->setAction([self] {
        if (!self)
            return;
        // Close this page's own route, whatever was pushed above it since.
        if (WindowLayers *layers = WindowLayers::of(self))
            layers->closeRoute(WindowLayers::routeOf(self));
    });
    bar->addWidget(m_back, 0, Qt::AlignVCenter);
    bar->addSpacing(st::titleGap);

    m_title = new KitLabel(title);
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    m_title->setTextStyle(st::title);
    m_title->setMaxLines(1);
    m_title->setColor(paletteSlot(&AppPalette::text));
    bar->addWidget(m_title, 1, Qt::AlignVCenter);

    column->addWidget(m_appBar);
    if (child)
        column->addWidget(child, 1);
    refresh();
}

QString SectionPage::title() const
{
    return m_title->text();
}

void SectionPage::setTitle(const QString &title)
{
    m_title->setText(title);
}

bool SectionPage::hasAppBar() const
{
    // isHidden() reads the bar's own flag as refresh() set it, so the answer holds before the page
    // is on screen, when isVisible() would be false.
    return !m_appBar->isHidden();
}

bool SectionPage::event(QEvent *e)
{
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)
        refresh();
    return QWidget::event(e);
}

void SectionPage::refresh()
{
    const bool inShell = isInsideShellSection(this);
    m_appBar->setVisible(!inShell);
    if (inShell)
        return;
    // The back arrow points to the reading start: right in right to left.
    m_back->setIcon(isRightToLeft() ? Icon::arrowForward : Icon::arrowBack);
    const WindowLayers *layers = WindowLayers::of(this);
    // With one content route there is nothing beneath to return to; with two the button shows,
    // provided this page's own route is in the stack.
    const bool canGoBack = layers && layers->routeCount(RouteLayer::content) > 1
                           && layers->contains(WindowLayers::routeOf(this));
    m_back->setVisible(canGoBack);
    m_appBar->setRowMargins(canGoBack ? st::leadingInset : st::titleInsetWithoutBack, st::leadingInset);
}

} // namespace tarovel
