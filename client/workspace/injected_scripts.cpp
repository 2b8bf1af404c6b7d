/*
 * Loads two scripts from the program's resources and gives both the same injection settings, in
 * the order they are listed.
 */
#include "injected_scripts.h"

#include <QFile>

namespace tarovel {

namespace {

QWebEngineScript pageScript(const QString &name, const QString &resource)
{
    QFile file(resource);
    // A failed open stops debug builds at the assertion; where assertions are compiled out, the
    // script's source is simply empty.
    [[maybe_unused]] const bool opened = file.open(QIODevice::ReadOnly);
    Q_ASSERT(opened);
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setWorldId(QWebEngineScript::MainWorld);
    return script;
}

} // namespace

QList<QWebEngineScript> workspacePageScripts()
{
    return {
        pageScript(QStringLiteral("tarovel-revoke-delay"), QStringLiteral(":/scripts/revoke-delay.js")),
        pageScript(QStringLiteral("tarovel-theme-sync"), QStringLiteral(":/scripts/theme-sync.js")),
    };
}

} // namespace tarovel
