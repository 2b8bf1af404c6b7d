// The yardstick of the start-up benchmark: a bare Qt Widgets program linking
// the client's Qt modules, showing one window of the host's size and nothing else.

#include "engine/first_expose_log.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Touch each module so the linker keeps it, as the client does.
    QNetworkAccessManager network;
    QSvgRenderer svg;
    QSvgWidget unused;
    Q_UNUSED(svg);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setGeometry(60, 40, 1180, 760);
    engine::logFirstExpose(window);
    window.show();
    return app.exec();
}
