#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace host {

// One running program per user session. The first start holds the instance
// for the rest of its life; a later start asks it to come forward and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // The per-user runtime folder of the session.
    explicit SingleInstance(QObject *parent = nullptr);
    // Another folder in its place, so tests can run several sessions.
    explicit SingleInstance(const QString &runtimeFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance, from then on listening
    // for later starts. Also true when no instance can be held at all: the
    // program then runs as it would alone.
    bool acquire();
    bool isFirstInstance() const;

    // For a later start: asks the first instance to come forward, waiting a
    // while for one that is still starting. True when it was told.
    bool notifyFirstInstance();

    // Brings window to the front: restored when minimised, maximised again if
    // it was, raised and activated. A window not yet shown stays hidden.
    static void bringToFront(QWidget &window);

    // The runtime folder in use; empty when there is none.
    QString runtimeFolder() const;
    QString lockFilePath() const;
    QString serverPath() const;

signals:
    // A later start asked this first instance to come forward.
    void activationRequested();

private:
    class Backend;

    std::unique_ptr<Backend> m_backend;
};

} // namespace host
