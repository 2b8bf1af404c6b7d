/*
 * Runs one reload callback from two triggers, both tied to the page's lifetime.
 */
#include "page_refresh.h"

#include "page_body.h"

#include <QShortcut>

namespace tarovel {

void connectPageRefresh(QWidget *page, PageBody *body, std::function<void()> reload)
{
    // Copied here, because the shortcut below takes the original by move.
    QObject::connect(body, &PageBody::refreshRequested, page, reload);
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F5), page);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, page, std::move(reload));
}

} // namespace tarovel
