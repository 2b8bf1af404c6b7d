#pragma once

#include <QString>

class QWidget;

namespace engine {

class BinaryMessenger;

// Loads the client library and calls its entry point once. The library stays
// loaded for the rest of the process: its widgets and code live in the window.
class ClientLoader
{
public:
    // data/libapp.so on Linux, data/app.dll on Windows.
    static QString libraryFileName();
    // The folder "data" beside the running program.
    static QString defaultDataFolder();

    // On failure, returns false and writes the reason to stderr.
    bool load(BinaryMessenger &clientEnd, QWidget *parent);
    bool load(const QString &dataFolder, BinaryMessenger &clientEnd, QWidget *parent);

    QString errorString() const { return m_errorString; }

private:
    bool fail(QString reason);

    QString m_errorString;
};

} // namespace engine
