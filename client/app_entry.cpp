#include "engine/client_entry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

void tarovelClientMain(engine::BinaryMessenger *messenger, QWidget *parent)
{
    Q_UNUSED(messenger);
    auto *layout = new QVBoxLayout(parent);
    layout->addWidget(new QLabel(QStringLiteral("…"), parent));
}
