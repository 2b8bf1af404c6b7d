/*
 * Finds the client library in the data folder, loads it, resolves its entry function and calls it.
 * A step that fails ends in fail(), which stores and logs the reason and supplies the false to
 * return.
 */
#include "engine/client_loader.h"

#include "engine/client_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace engine {

QString ClientLoader::libraryFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("app.dll");
#else
    return QStringLiteral("libapp.so");
#endif
}

QString ClientLoader::defaultDataFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

bool ClientLoader::load(BinaryMessenger &clientEnd, QWidget *parent)
{
    return load(defaultDataFolder(), clientEnd, parent);
}

bool ClientLoader::load(const QString &dataFolder, BinaryMessenger &clientEnd, QWidget *parent)
{
    // Keeps the error of an earlier attempt from outlasting a later success.
    m_errorString.clear();
    const QString path = QDir(dataFolder).filePath(libraryFileName());
    // Tested first so that a missing file gets its own message with the full path.
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("client library not found: %1").arg(QDir::toNativeSeparators(path)));

    // Never unloaded: the QLibrary object going away leaves the library mapped.
    QLibrary library(path);
    if (!library.load())
        return fail(QStringLiteral("cannot load the client library: %1").arg(library.errorString()));

    // The cast is unchecked: the exported function must match the signature in client_entry.h.
    const auto entry = reinterpret_cast<TarovelClientMainFn>(library.resolve(kClientEntrySymbol));
    if (!entry)
        return fail(QStringLiteral("the client library %1 has no entry point %2")
                        .arg(QDir::toNativeSeparators(path), QLatin1String(kClientEntrySymbol)));

    // Runs within this call; true means only that the entry function returned.
    entry(&clientEnd, parent);
    return true;
}

bool ClientLoader::fail(QString reason)
{
    m_errorString = std::move(reason);
    qCritical("%s", qPrintable(m_errorString));
    return false;
}

} // namespace engine
