#pragma once

#include <QWidget>

namespace host {

// The one top-level window; the client builds its root widget into it.
class HostWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HostWindow(QWidget *parent = nullptr);
};

} // namespace host
