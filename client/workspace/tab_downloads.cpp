/*
 * Runs a tab's downloads one at a time: a request goes to the browser, is refused, or is taken in,
 * and then its bytes come from a data address, from a blob read inside the page, or from a fetch
 * with the session's cookies. All three ways share the naming, the saving and the closing toast.
 * Each run has a number, which work compares with the current one after a wait, so that a run that
 * has ended saves nothing and leaves a later one alone. The finished signal says that the next
 * download may start; workStopped says that the coroutine itself has ended, which can be later.
 */
#include "tab_downloads.h"

#include "client/core/open_external_url.h"
#include "client/core/persian_format.h"
#include "client/core/settings_store.h"
#include "client/core/start_detached.h"
#include "client/core/timers.h"
#include "client/ui/toast.h"
#include "client/workspace/download_files.h"
#include "client/workspace/navigation_rules.h"
#include "client/workspace/own_file_fetch.h"

#include <QCoroSignal>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <stdexcept>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcDownloads, "tarovel.workspace.downloads")

const QString kNotInAppText = QStringLiteral("این فایل در اپ دانلود نمی\u200cشود.");
const QString kBusyText = QStringLiteral("یک دانلود در جریان است؛ کمی صبر کنید.");
const QString kRunningText = QStringLiteral("در حال دانلود…");
const QString kTooBigText = QStringLiteral("این فایل برای دانلود در اپ خیلی بزرگ است؛ از نسخهٔ وب بگیرید.");
const QString kFailedText = QStringLiteral("دانلود نشد. دوباره تلاش کنید.");
const QString kSavedText = QStringLiteral("ذخیره شد: ");
const QString kOpenLabel = QStringLiteral("باز کردن");
constexpr int kRunningSeconds = 30;
constexpr int kSavedSeconds = 6;
// One answer of the page to a script; a page that says nothing this long is gone.
constexpr std::chrono::milliseconds kScriptAnswer{5000};

// The engine's own name for a download it knows no name for.
bool isGenericSuggestion(const QString &name)
{
    return name.trimmed().isEmpty() || name == u"download";
}

QString jsString(const QString &text)
{
    // The text is wrapped in a JSON array and the two brackets are cut off again, which leaves a
    // quoted, escaped literal. A quote inside a URL therefore cannot end the string early in the
    // script.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Carries one script's answer to the coroutine that waits for it.
class ScriptAnswer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void answered(const QVariant &value);
};

// The script runs in a world of the app's own: the page's scripts can neither
// see the read nor change the fetch and the reader it uses.
QCoro::Task<std::optional<QVariant>> runIsolated(QPointer<QWebEnginePage> page, QString script)
{
    if (!page)
        co_return std::nullopt;
    auto *answer = new ScriptAnswer(page);
    // Serves twice: a script result that arrives after the time limit finds it null once the
    // object is deleted, and the release below is skipped if the page took the object with it.
    const QPointer<ScriptAnswer> guard(answer);
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [guard](const QVariant &value) {
        if (guard)
            emit guard->answered(value);
    });
    // Empty when the page stays silent past the limit, the same result as for a page that is gone.
    // A null from the script is still an answer, and the polling below relies on that difference.
    const std::optional<QVariant> value = co_await qCoro(answer, &ScriptAnswer::answered, kScriptAnswer);
    if (guard)
        guard->deleteLater();
    co_return value;
}

} // namespace

TabDownloads::TabDownloads(Context context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{
}

TabDownloads::~TabDownloads() = default;

void TabDownloads::onDownloadStart(QWebEnginePage *page, const DownloadRequestInfo &request)
{
    // Comes before every early return, so loading is ended whichever way the request goes.
    if (m_context.endLoading)
        m_context.endLoading();
    const QString scheme = request.url.scheme().toLower();
    // Blob and data addresses skip the host rules, since their content is read from the page or
    // from the address itself.
    if (scheme != u"blob" && scheme != u"data") {
        if (classifyLink(request.url, m_context.workspace) == LinkKind::external) {
            startDetached(openExternalUrl(request.url.toString()), lcDownloads, "opening a download in the browser");
            return;
        }
        if (!isOwnHost(request.url, m_context.workspace)) {
            showToast(kNotInAppText);
            return;
        }
    }
    // Tested after the routing above, so a link meant for the browser opens even while a download
    // is running.
    if (m_inProgress) {
        showToast(kBusyText);
        return;
    }
    m_inProgress = true;
    const int token = ++m_token;
    showToast(kRunningText, {}, kRunningSeconds);
    // The work still on its way at the limit finds its number stale and saves nothing.
    m_limit = m_context.timers.every(m_context.limits.overall, [this, token] { end(token, kFailedText); });
    startDetached(download(page, request, token), lcDownloads, "a download");
}

void TabDownloads::stopLimit()
{
    if (m_limit)
        m_limit->stop();
}

// Ends the current run once. The time limit and the failing work can both get here; whichever
// comes second finds the run over and returns, so one run shows one closing toast.
void TabDownloads::end(int token, const std::optional<QString> &failureToast)
{
    if (token != m_token || !m_inProgress)
        return;
    // Cleared before the cancel below: cancelling makes the waiting fetch throw, and the work's
    // handler then calls this method again for the same number.
    m_inProgress = false;
    stopLimit();
    if (m_cancel) {
        m_cancel->cancel();
        m_cancel->deleteLater();
    }
    if (failureToast)
        showToast(*failureToast);
    emit finished();
}

QCoro::Task<> TabDownloads::download(QPointer<QWebEnginePage> page, DownloadRequestInfo request, int token)
{
    // This object may be destroyed during the wait, so it is looked at only through the guard. The
    // signal goes out for a run that timed out as well, since it speaks of the coroutine and not
    // of the run's result.
    const QPointer<TabDownloads> self(this);
    co_await work(page, std::move(request), token);
    if (self)
        emit workStopped();
}

QCoro::Task<> TabDownloads::work(QPointer<QWebEnginePage> page, DownloadRequestInfo request, int token)
{
    const QPointer<TabDownloads> self(this);
    // Both tests are needed. If run 1 hits its limit, its number stays current and only
    // m_inProgress tells that it is over; once run 2 starts, m_inProgress is true again and only
    // the number, 1 against 2, gives the old run away.
    const auto live = [&self, token] { return self && self->m_token == token && self->m_inProgress; };
    try {
        QByteArray bytes;
        QString mimeType = request.mimeType;
        QString suggestion;
        std::optional<QString> disposition;
        std::optional<QUrl> nameUrl;
        const QString scheme = request.url.scheme().toLower();
        if (scheme == u"data" || scheme == u"blob") {
            QString dataUri = request.url.toString();
            if (scheme == u"blob") {
                const QVariantMap blob = co_await readBlob(page, request.url, token);
                // Must come before any member is used, as the object may have gone during the
                // wait.
                if (!live())
                    co_return;
                dataUri = blob.value(QStringLiteral("data")).toString();
                const QString type = blob.value(QStringLiteral("type")).toString();
                if (!type.isEmpty())
                    mimeType = type;
            }
            const std::optional<DataUri> decoded = decodeDataUri(dataUri);
            if (!decoded)
                throw std::runtime_error("data");
            // The page reports the size itself; the app counts again.
            if (scheme == u"blob" && decoded->bytes.size() > m_context.limits.blobCap)
                throw DownloadTooBigError();
            bytes = decoded->bytes;
            if (scheme == u"data")
                mimeType = decoded->mimeType;
        } else {
            const std::optional<QString> accessToken = co_await m_context.settings.readAccessToken();
            if (!live())
                co_return;
            if (!accessToken || accessToken->isEmpty())
                throw std::runtime_error("token");
            OwnFileRequest fetch;
            fetch.url = request.url;
            fetch.cookies = {{QStringLiteral("mg_user"), *accessToken}};
            if (!isPinnedProxyUrl(m_context.workspace))
                fetch.cookies.append({m_context.workspace.choiceCookie, m_context.subscriptionId});
            // A copy, because the fetch calls the host test after each redirect, when this object
            // may no longer exist.
            const Workspace workspace = m_context.workspace;
            fetch.isOwnHost = [workspace](const QUrl &url) { return isOwnHost(url, workspace); };
            fetch.proxyPort = m_context.proxyPort ? m_context.proxyPort() : std::nullopt;
            fetch.connectLimit = m_context.limits.connect;
            fetch.answerLimit = m_context.limits.answer;
            fetch.maxBytes = m_context.limits.directCap;
            // The way from the time limit to the network: end calls cancel on it, and the fetch
            // aborts its open replies.
            m_cancel = new FetchCancel(this);
            fetch.cancel = m_cancel;
            const FetchedFile file = co_await fetchOwnFile(m_context.api, fetch);
            if (!live())
                co_return;
            if (m_cancel)
                m_cancel->deleteLater();
            bytes = file.bytes;
            if (file.mimeType && !file.mimeType->isEmpty())
                mimeType = *file.mimeType;
            disposition = file.contentDisposition;
            // A generic name is dropped, so that the name can be built from the response's
            // disposition or the address instead.
            if (!isGenericSuggestion(request.suggestedFileName))
                suggestion = request.suggestedFileName;
            nameUrl = request.url;
        }

        QString name = buildDownloadFileName(mimeType, suggestion, disposition, nameUrl);
        const QString finalType = mimeTypeForFileName(name, mimeType);
        // A name that came out without a dot is built a second time, now as the suggestion and
        // with the type settled above.
        if (!name.contains(u'.'))
            name = buildDownloadFileName(finalType, name);
        const QString folder = m_context.folder.isEmpty() ? downloadsFolder() : m_context.folder;
        // No wait lies between the last live check and this call, so the run is still the current
        // one when it writes.
        const SavedDownload saved = saveDownload(folder, name, bytes, nameUrl);

        // Cleared only once the file is saved. If saving throws, the run still counts as going on,
        // so the handler's call to end takes effect and shows the failure.
        m_inProgress = false;
        stopLimit();
        const QString openPath = saved.openPath;
        // A path reads left to right, even when the file's name is Persian.
        const QString savedText = kSavedText + isolateLeftToRight(QDir::toNativeSeparators(saved.path));
        if (openPath.isEmpty())
            showToast(savedText, {}, kSavedSeconds);
        else
            showToast(savedText, kOpenLabel, kSavedSeconds, [openPath] { openLocalFile(openPath); });
        emit finished();
    } catch (const DownloadTooBigError &) {
        // The number goes along, so an old run that fails late cannot end the run that followed
        // it.
        if (self)
            end(token, kTooBigText);
    } catch (...) {
        if (self)
            end(token, kFailedText);
    }
}

QCoro::Task<QVariantMap> TabDownloads::readBlob(QPointer<QWebEnginePage> page, QUrl url, int token)
{
    // A random key for each read keeps its slot apart from others left in the same page.
    const QString key = QString::number(QRandomGenerator::system()->generate64(), 16);
    // The read is asynchronous, so this script only starts it, returns true at once and leaves the
    // result in a slot for the second script to collect. The size is tested before the blob is
    // encoded, so an oversized one never crosses over to the app. All values go in with one arg
    // call: with chained calls, a "%2F" inside the URL would be taken for a placeholder and
    // replaced by the size.
    const QString start = QStringLiteral(R"js(
(function () {
  const reads = window.__tarovelReads = window.__tarovelReads || {};
  const slot = reads[%1] = { done: false };
  (async function () {
    try {
      const answer = await fetch(%2);
      if (!answer.ok)
        throw new Error('HTTP ' + answer.status);
      const blob = await answer.blob();
      if (blob.size > %3) {
        slot.value = { tooBig: true };
      } else {
        const data = await new Promise(function (resolve, reject) {
          const reader = new FileReader();
          reader.onload = function () { resolve(reader.result); };
          reader.onerror = function () { reject(reader.error); };
          reader.readAsDataURL(blob);
        });
        slot.value = { type: blob.type, data: data };
      }
    } catch (e) {
      slot.error = String(e && e.message || e);
    }
    slot.done = true;
  })();
  return true;
})())js")
                              .arg(jsString(key), jsString(url.toString()), QString::number(m_context.limits.blobCap));
    // Answers null until the slot is done, then removes the slot as it hands the result over, so
    // the page does not keep the data and a result is collected once.
    const QString poll = QStringLiteral(R"js(
(function () {
  const reads = window.__tarovelReads || {};
  const slot = reads[%1];
  if (!slot || !slot.done)
    return null;
  delete reads[%1];
  return slot.error !== undefined ? { error: slot.error } : { value: slot.value };
})())js")
                             .arg(jsString(key));

    const QPointer<TabDownloads> self(this);
    const std::optional<QVariant> started = co_await runIsolated(page, start);
    if (!started || !started->toBool())
        throw std::runtime_error("blob");
    for (;;) {
        // The object is checked before the sleep, which reads m_context, and again after it, when
        // the object, the run or the page may have gone.
        if (!self || self->m_token != token)
            throw std::runtime_error("stale");
        co_await m_context.timers.sleep(m_context.limits.blobPoll);
        if (!self || self->m_token != token || !page)
            throw std::runtime_error("stale");
        const std::optional<QVariant> answer = co_await runIsolated(page, poll);
        if (!answer)
            throw std::runtime_error("blob");
        // Null means the read is not done yet, unlike a missing answer, which has just ended the
        // loop.
        if (answer->isNull() || !answer->isValid())
            continue;
        const QVariantMap result = answer->toMap();
        // The type test also catches a result without a usable value, so the lookups below work on
        // a real map.
        if (result.contains(QStringLiteral("error")) || result.value(QStringLiteral("value")).typeId() != QMetaType::QVariantMap)
            throw std::runtime_error("blob");
        const QVariantMap value = result.value(QStringLiteral("value")).toMap();
        if (value.value(QStringLiteral("tooBig")).toBool())
            throw DownloadTooBigError();
        if (!value.value(QStringLiteral("data")).toString().startsWith(QStringLiteral("data:")))
            throw std::runtime_error("blob");
        // Holds "data" and "type", the two keys that work reads; the data address itself is
        // decoded and its size checked there.
        co_return value;
    }
}

} // namespace tarovel

#include "tab_downloads.moc"
