/*
 * Turns a name into a PNG path under the screens folder, creating that folder on demand, and
 * writes a widget grab or a ready picture there.
 */
#include "screens.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

namespace {

QString pathFor(const QString &name)
{
    const QString dir = screensDir();
    // QImage and QPixmap do not create missing folders when saving.
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

} // namespace

QString screensDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens"));
}

bool saveScreen(QWidget &widget, const QString &name)
{
    return widget.grab().save(pathFor(name));
}

bool saveScreen(const QImage &picture, const QString &name)
{
    return picture.save(pathFor(name));
}

} // namespace testsupport
