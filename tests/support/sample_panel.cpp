/*
 * Answers the panel API from memory, so a client can sign in, edit a profile, read announcements
 * and fetch proxy configurations. The constructor seeds profiles and proxy links and binds paths
 * to handlers before listen() opens a port. Both sign-in routes end in signedIn(), which either
 * creates a session at once or hands out a pending token that freeDevice() trades for one.
 * Handlers that need an account turn the bearer token into a phone with sessionPhone(); that phone
 * keys the profiles, read announcements and device keys. The store, organisation and chat backup
 * routes are given the same lookup, so they share these sessions.
 */
#include "tests/support/sample_panel.h"

#include "tests/support/panel_json.h"
#include "tests/support/sample_chat_backups.h"
#include "tests/support/test_sealer.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace testsupport {

namespace {

// Only reported to the client as "ttl". No timer runs here: verifyCode() compares with a fixed
// code, whatever time has passed.
constexpr int kCodeTtlSeconds = 120;
// Keep this a multiple of 4, because randomToken() fills the buffer in 32-bit words. Being a
// multiple of 3 as well, 24 bytes encode to exactly 32 base64 characters.
constexpr int kTokenBytes = 24;

// These texts go out as the error text of an answer, so a client can show them to the user
// unchanged.
const QString kInvalidPhone = QStringLiteral("شماره موبایل نامعتبر است.");
const QString kWrongCode = QStringLiteral("کد وارد شده اشتباه است.");
const QString kWrongPassword = QStringLiteral("شماره یا رمز عبور اشتباه است.");
const QString kUnknownDevice = QStringLiteral("دستگاه پیدا نشد.");
// The zero-width non-joiner is written as an escape because it cannot be seen in an editor and
// would easily be lost in an edit.
const QString kTooManyRequests = QStringLiteral("تعداد درخواست\u200cها زیاد است. چند دقیقه دیگر تلاش کنید.");
const QString kUnknownProxy = QStringLiteral("سرور پیدا نشد.");
const QString kNoDeviceKey = QStringLiteral("کلید دستگاه ثبت نشده است.");
const QString kSealFailed = QStringLiteral("کانفیگ ساخته نشد.");

// The id ties the parts together: it is the key in m_proxyLinks, the fragment of the default link
// and the "proxyId" a client sends back.
struct SampleProxy
{
    const char *id;
    QString label;
    const char *country;
};

// Built on first use and kept until the program ends, so callers may hold the reference. The order
// here is the order of "/proxies" and of sampleProxyIds(). A server added here gets its link from
// setProxyCorePort() without further changes.
const QList<SampleProxy> &sampleProxies()
{
    static const QList<SampleProxy> items{
        {"de-1", QStringLiteral("آلمان - فرانکفورت"), "DE"},
        {"nl-1", QStringLiteral("هلند - آمستردام"), "NL"},
        {"tr-1", QStringLiteral("ترکیه - استانبول"), "TR"},
    };
    return items;
}

// Checks the form only, not whether an account exists: 09120000002 passes, while 9120000002 or a
// number with a +98 prefix does not.
bool isValidPhone(const QString &phone)
{
    // [0-9], not \d: \d would also take Persian digits.
    static const QRegularExpression pattern(QStringLiteral("^09[0-9]{9}$"));
    return pattern.match(phone).hasMatch();
}

// True for the one listed sample phone and for a whole family of others, such as 09351239999, so
// tests can use several accounts with full slots without sharing state.
bool needsDeviceSlot(const QString &phone)
{
    return phone == QLatin1String(SamplePanel::kDeviceSlotsFullPhone) || phone.endsWith(QLatin1String("9999"));
}

// Makes session tokens and pending tokens alike. The URL-safe alphabet without padding lets a
// token travel in a header or a JSON string without escaping.
QByteArray randomToken()
{
    // The bytes start out uninitialized, so the fill below has to cover all of them: 24 / 4 gives
    // 6 words, which is the full buffer.
    QByteArray bytes(kTokenBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), kTokenBytes / 4);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

// Decides "needProfile" at sign-in and "profileComplete" in the profile. Values are trimmed first,
// so a name of nothing but spaces still counts as missing.
bool SamplePanel::Profile::complete() const
{
    return !firstName.trimmed().isEmpty() && !lastName.trimmed().isEmpty() && !contactType.trimmed().isEmpty()
           && !contactId.trimmed().isEmpty();
}

// The null rule looks at the raw text while complete() trims it. A contactId of one space is
// therefore sent as that space, yet profileComplete stays false.
QJsonObject SamplePanel::Profile::toJson() const
{
    // A new account has not chosen a messenger yet; the server leaves both null.
    const auto textOrNull = [](const QString &text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
    return QJsonObject{
        {QStringLiteral("firstName"), firstName},
        {QStringLiteral("lastName"), lastName},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("contactType"), textOrNull(contactType)},
        {QStringLiteral("contactId"), textOrNull(contactId)},
        {QStringLiteral("createdAt"), isoUtc(createdAt)},
        {QStringLiteral("profileComplete"), complete()},
        {QStringLiteral("stats"),
         QJsonObject{{QStringLiteral("purchaseCount"), purchaseCount}, {QStringLiteral("totalSpent"), totalSpent}}},
    };
}

// The texts are for people, and the last entry's phone is the words "any other", so not every
// entry can be used to sign in. kSeededPhone is seeded by the constructor but not listed here.
QList<SamplePanel::SampleAccount> SamplePanel::sampleAccounts()
{
    return {
        {QLatin1String(kCompletePhone),
         QStringLiteral("complete profile (telegram @sara, 3 purchases); the store's sample wallet, "
                        "subscriptions, orders and review")},
        {QLatin1String(kDeviceSlotsFullPhone),
         QStringLiteral("device slots full: free one of two devices (one never seen) to sign in")},
        {QLatin1String(kRateLimitedPhone), QStringLiteral("request-code answers 429 with the server's error text")},
        {QLatin1String(SampleStore::kGiftReceiverPhone),
         QStringLiteral("a ChatGPT Plus subscription to claim gifts into; a wallet without top-up limits or club")},
        {QLatin1String(kWorkspacePhone),
         QStringLiteral("the service workspace: seven services to open (two share a choice cookie, one is pinned), "
                        "an expired one and a feature; heartbeats active, inactive, without isActive and 401")},
        {QLatin1String(SampleOrg::kClosedPhone), QStringLiteral("organisation applications are closed")},
        {QLatin1String(SampleOrg::kLowWalletPhone),
         QStringLiteral("may apply for an organisation; the wallet holds less than the minimum")},
        {QLatin1String(SampleOrg::kPendingPhone), QStringLiteral("an organisation request is pending")},
        {QLatin1String(SampleOrg::kRejectedPhone), QStringLiteral("an organisation request was rejected with a reason")},
        {QLatin1String(SampleOrg::kSuspendedPhone), QStringLiteral("a suspended organisation; every admin action is refused")},
        {QLatin1String(SampleOrg::kNegativeWalletPhone),
         QStringLiteral("an approved organisation with a negative wallet; its account holds 10,000 chats")},
        {QStringLiteral("any other"), QStringLiteral("new account: profile incomplete until it is completed")},
    };
}

// The store and the organisation part get callbacks instead of copies, so they see sessions, names
// and balances as they are at the time of a request. m_org asks m_store for balances, which is why
// m_store is declared first and so is built first and destroyed last of the two.
SamplePanel::SamplePanel(QObject *parent)
    : QObject(parent)
    , m_server(new TestPanelServer(this))
    , m_site(new SampleServiceSite(this))
    , m_store(std::make_unique<SampleStore>(
          *m_server, [this](const RecordedRequest &request) { return sessionPhone(request); },
          [this](const QString &phone) {
              // value() gives an empty Profile for an unknown phone and, unlike profileFor(), adds
              // no entry to m_profiles.
              const Profile found = m_profiles.value(phone);
              // Trimming removes the joining space when one of the names is empty; with both empty
              // the result is an empty string instead of a lone space.
              return (found.firstName + u' ' + found.lastName).trimmed();
          }))
    , m_org(std::make_unique<SampleOrg>(
          *m_server, [this](const RecordedRequest &request) { return sessionPhone(request); },
          [this](const QString &phone) { return m_store->balance(phone); }))
{
    // Seeded accounts skip the profile step after sign-in. A phone not seeded here gets an
    // incomplete profile from profileFor() the first time it is used.
    seedCompleteProfile(QLatin1String(kCompletePhone), QStringLiteral("سارا"), QStringLiteral("محمدی"),
                        QStringLiteral("@sara"), QDateTime(QDate(2023, 11, 2), QTime(6, 15), Qt::UTC), 3, 2740000);
    seedCompleteProfile(QLatin1String(SampleStore::kGiftReceiverPhone), QStringLiteral("نگار"),
                        QStringLiteral("احمدی"), QStringLiteral("@negar"),
                        QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC), 1, 890000);
    seedCompleteProfile(QLatin1String(kWorkspacePhone), QStringLiteral("مریم"), QStringLiteral("کاظمی"),
                        QStringLiteral("@maryam"), QDateTime(QDate(2024, 3, 10), QTime(8, 30), Qt::UTC), 9, 7650000);
    seedCompleteProfile(QLatin1String(kSeededPhone), QStringLiteral("علی"), QStringLiteral("رضایی"),
                        QStringLiteral("@ali_rezaei"), QDateTime(QDate(2024, 3, 10), QTime(8, 30), Qt::UTC), 3,
                        1250000);
    // Fills m_proxyLinks, not just the port. Without this call proxyConfig() would answer 404 for
    // the sample servers and the assertion in setProxyLink() would fail.
    setProxyCorePort(kDefaultProxyCorePort);
    installRoutes();
}

// All four fields that complete() looks at get a value, provided the caller passes non-blank names
// and contactId; the messenger is always telegram. An existing profile of the same phone is
// replaced.
void SamplePanel::seedCompleteProfile(const QString &phone, const QString &firstName, const QString &lastName,
                                      const QString &contactId, const QDateTime &createdAt, int purchaseCount,
                                      qint64 totalSpent)
{
    Profile seeded;
    seeded.firstName = firstName;
    seeded.lastName = lastName;
    seeded.phone = phone;
    seeded.contactType = QStringLiteral("telegram");
    seeded.contactId = contactId;
    seeded.createdAt = createdAt;
    seeded.purchaseCount = purchaseCount;
    seeded.totalSpent = totalSpent;
    m_profiles.insert(phone, seeded);
}

TestPanelServer &SamplePanel::server()
{
    return *m_server;
}

// Opens the panel first, then the service site. False can come from either of the two, so it does
// not mean that the panel's own port was refused.
bool SamplePanel::listen(quint16 port)
{
    if (!m_server->listen(port))
        return false;
    // A port other than 0 means the site was started earlier through listenServiceSite(), perhaps
    // on a chosen port, and it is left as it is.
    return m_site->port() != 0 || listenServiceSite();
}

// With port 0 the real number is known only once the site listens, so the store is told
// afterwards, from m_site->port() and not from the argument.
bool SamplePanel::listenServiceSite(quint16 port)
{
    if (!m_site->listen(port))
        return false;
    m_store->setWorkspacePort(m_site->port());
    return true;
}

// Called once, from the constructor, so the routes exist before the server can listen. A handler
// of this class needs a line here to be reachable.
void SamplePanel::installRoutes()
{
    // Wraps a member function as a server handler. The inner lambda copies the member pointer,
    // since it runs long after the parameter is gone, and it keeps this, so the panel has to
    // outlive the requests it serves.
    const auto route = [this](const QByteArray &method, const QString &path,
                              ScriptedAnswer (SamplePanel::*handler)(const RecordedRequest &)) {
        m_server->onHandler(method, path, [this, handler](const RecordedRequest &request) {
            return (this->*handler)(request);
        });
    };
    route("POST", QStringLiteral("/auth/request-code"), &SamplePanel::requestCode);
    route("POST", QStringLiteral("/auth/verify-code"), &SamplePanel::verifyCode);
    route("POST", QStringLiteral("/auth/password-login"), &SamplePanel::passwordLogin);
    route("POST", QStringLiteral("/auth/free-device"), &SamplePanel::freeDevice);
    route("POST", QStringLiteral("/auth/logout"), &SamplePanel::logout);
    route("GET", QStringLiteral("/profile"), &SamplePanel::profile);
    route("PATCH", QStringLiteral("/profile"), &SamplePanel::updateProfile);
    route("GET", QStringLiteral("/me/heartbeat"), &SamplePanel::heartbeat);
    route("GET", QStringLiteral("/announcements"), &SamplePanel::announcements);
    route("POST", QStringLiteral("/announcements/read"), &SamplePanel::markAnnouncementsRead);
    route("GET", QStringLiteral("/support"), &SamplePanel::support);
    route("GET", QStringLiteral("/version"), &SamplePanel::version);
    route("GET", QStringLiteral("/inbox"), &SamplePanel::inbox);
    route("GET", QStringLiteral("/proxies"), &SamplePanel::proxies);
    route("POST", QStringLiteral("/me/device-key"), &SamplePanel::registerDeviceKey);
    route("POST", QStringLiteral("/proxies/config"), &SamplePanel::proxyConfig);
    m_server->on("GET", QStringLiteral("/ping"), ScriptedAnswer::text(200, "pong"));
    m_store->installRoutes();
    m_org->installRoutes();
    installSampleChatBackups(*m_server, [this](const RecordedRequest &request) { return sessionPhone(request); });
}

// Sends and remembers nothing: verifyCode() accepts the fixed code even if no code was requested.
// The rate-limited phone is refused only here and can still sign in with the code or the password.
ScriptedAnswer SamplePanel::requestCode(const RecordedRequest &request)
{
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body)
        return badRequest();
    const QString phone = body->value(QStringLiteral("phone")).toString();
    if (!isValidPhone(phone))
        return ScriptedAnswer::error(422, kInvalidPhone);
    if (phone == QLatin1String(kRateLimitedPhone))
        return ScriptedAnswer::error(429, kTooManyRequests);
    return okJson(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("ttl"), kCodeTtlSeconds}});
}

// A malformed phone and a wrong code get the same 401 and text, whereas requestCode() answers a
// malformed phone with 422.
ScriptedAnswer SamplePanel::verifyCode(const RecordedRequest &request)
{
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body)
        return badRequest();
    const QString phone = body->value(QStringLiteral("phone")).toString();
    if (!isValidPhone(phone) || body->value(QStringLiteral("code")).toString() != QLatin1String(kValidCode))
        return ScriptedAnswer::error(401, kWrongCode);
    return signedIn(phone);
}

// Differs from verifyCode() only in the secret and the error text. Any well-formed phone can sign
// in with the shared password, including one never seen before.
ScriptedAnswer SamplePanel::passwordLogin(const RecordedRequest &request)
{
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body)
        return badRequest();
    const QString phone = body->value(QStringLiteral("phone")).toString();
    if (!isValidPhone(phone) || body->value(QStringLiteral("password")).toString() != QLatin1String(kValidPassword))
        return ScriptedAnswer::error(401, kWrongPassword);
    return signedIn(phone);
}

// Callers must have checked the credentials already, since nothing is verified from here on.
ScriptedAnswer SamplePanel::signedIn(const QString &phone)
{
    // No session is made on this path. The pending token is kept in its own map, so sessionPhone()
    // does not know it and it opens nothing but freeDevice().
    if (needsDeviceSlot(phone)) {
        const QByteArray pending = randomToken();
        m_pendingTokens.insert(pending, phone);
        // The ids must match the ones freeDevice() accepts. The second device has a null label and
        // null lastSeen, so a client has to cope with both; the first was last seen two hours
        // before the request.
        const QJsonArray devices{
            QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")},
                        {QStringLiteral("label"), QStringLiteral("Windows · Chrome")},
                        {QStringLiteral("lastSeen"), isoUtc(QDateTime::currentDateTimeUtc().addSecs(-2 * 60 * 60))}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("d2")},
                        {QStringLiteral("label"), QJsonValue::Null},
                        {QStringLiteral("lastSeen"), QJsonValue::Null}},
        };
        return okJson(QJsonObject{{QStringLiteral("needDeviceSlot"), true},
                              {QStringLiteral("pendingToken"), QString::fromLatin1(pending)},
                              {QStringLiteral("devices"), devices}});
    }
    return sessionAnswer(phone);
}

// Shared end of a direct sign-in and of freeDevice(). The user id is 1 for every account, so only
// the phone tells accounts apart.
ScriptedAnswer SamplePanel::sessionAnswer(const QString &phone)
{
    const QByteArray token = createSession(phone);
    const QJsonObject user{{QStringLiteral("id"), 1},
                           {QStringLiteral("username"), QStringLiteral("user")},
                           {QStringLiteral("phone"), phone},
                           {QStringLiteral("role"), QStringLiteral("user")}};
    return okJson(QJsonObject{{QStringLiteral("accessToken"), QString::fromLatin1(token)},
                          {QStringLiteral("user"), user},
                          {QStringLiteral("needProfile"), !profileFor(phone).complete()}});
}

// The bearer token here is the pending one from signedIn(), not a session token. It is consumed
// only by the last step, so after a bad body or an unknown device id the client can try again with
// the same token.
ScriptedAnswer SamplePanel::freeDevice(const RecordedRequest &request)
{
    const QByteArray pending = request.bearerToken();
    if (pending.isEmpty() || !m_pendingTokens.contains(pending))
        return invalidSession();
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body)
        return badRequest();
    const QString deviceId = body->value(QStringLiteral("deviceId")).toString();
    if (deviceId != QLatin1String("d1") && deviceId != QLatin1String("d2"))
        return ScriptedAnswer::error(404, kUnknownDevice);
    // A pending token frees one slot, once. The device list stays full, so
    // the next sign-in of the account shows the step again.
    return sessionAnswer(m_pendingTokens.take(pending));
}

// Removing an unknown or already removed token does nothing, so signing out twice still answers
// ok. Other sessions of the same phone stay valid, and so do its profile and device key.
ScriptedAnswer SamplePanel::logout(const RecordedRequest &request)
{
    m_sessions.remove(request.bearerToken());
    return okJson(QJsonObject{{QStringLiteral("ok"), true}});
}

ScriptedAnswer SamplePanel::profile(const RecordedRequest &request)
{
    const QString phone = sessionPhone(request);
    if (phone.isEmpty())
        return invalidSession();
    return okJson(profileFor(phone).toJson());
}

// A partial update: keys that are absent leave their fields alone, and other keys are ignored. The
// phone, for example, cannot be changed this way.
ScriptedAnswer SamplePanel::updateProfile(const RecordedRequest &request)
{
    const QString phone = sessionPhone(request);
    if (phone.isEmpty())
        return invalidSession();
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body)
        return badRequest();
    // Checked before anything is stored, so a bad field changes nothing.
    static const QStringList kFields{QStringLiteral("firstName"), QStringLiteral("lastName"),
                                     QStringLiteral("contactType"), QStringLiteral("contactId")};
    for (const QString &key : kFields) {
        // An absent key reads as undefined and passes. An explicit null is not a string and is
        // refused, even though toJson() itself sends null for an empty contact field.
        const QJsonValue value = body->value(key);
        if (!value.isUndefined() && !value.isString())
            return badRequest();
    }
    // A reference into m_profiles, so the assignments below change the stored profile directly.
    Profile &profile = profileFor(phone);
    // Tests for the key, not for a non-empty value: {"firstName": ""} clears the name and makes
    // the profile incomplete again.
    const auto take = [&body](const QString &key, QString &field) {
        if (body->contains(key))
            field = body->value(key).toString();
    };
    // The indexes follow the order of kFields above; reordering that list without these lines
    // would store values in the wrong fields.
    take(kFields[0], profile.firstName);
    take(kFields[1], profile.lastName);
    take(kFields[2], profile.contactType);
    take(kFields[3], profile.contactId);
    return okJson(profile.toJson());
}

// Serves two kinds of heartbeat. Without a subscriptionId, or with an empty one, it confirms the
// session with a fixed sessionId; otherwise the store decides the answer for that subscription.
ScriptedAnswer SamplePanel::heartbeat(const RecordedRequest &request)
{
    const QString phone = sessionPhone(request);
    if (phone.isEmpty())
        return invalidSession();
    const QString subscriptionId = request.query.queryItemValue(QStringLiteral("subscriptionId"), QUrl::FullyDecoded);
    if (subscriptionId.isEmpty())
        return okJson(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("sessionId"), QStringLiteral("s1")}});
    return m_store->heartbeat(phone, subscriptionId);
}

namespace {

// The id is what m_readAnnouncements stores per phone, so it must be unique in the list.
struct SampleAnnouncement
{
    const char *id;
    const char *kind;
    QString title;
    QString body;
    QDateTime publishedAt;
    // Marks an item as read for every account from the start. Such an item is neither counted as
    // unread nor added to the read set.
    bool readFromStart;
};

// Listed newest first, and announcements() sends the items in this order without sorting them, so
// a new entry belongs at its place by date.
const QList<SampleAnnouncement> &sampleAnnouncements()
{
    static const QList<SampleAnnouncement> items{
        {"a3", "critical", QStringLiteral("قطعی کوتاه سرویس\u200cها"),
         QStringLiteral("امشب از ساعت ۲ تا ۳ بامداد سرورها به\u200cروزرسانی می\u200cشوند و سرویس\u200cها چند دقیقه در دسترس نیستند."),
         QDateTime(QDate(2026, 12, 18), QTime(17, 30), Qt::UTC), false},
        {"a2", "warning", QStringLiteral("تمدید پیش از پایان"),
         QStringLiteral("اشتراک\u200cهایی که تا سه روز دیگر تمام می\u200cشوند را زودتر تمدید کنید تا کارتان قطع نشود."),
         QDateTime(QDate(2026, 12, 10), QTime(9, 0), Qt::UTC), false},
        {"a1", "info", QStringLiteral("خوش آمدید"),
         QStringLiteral("همهٔ اطلاعیه\u200cهای تارول اینجا می\u200cمانند تا هر وقت خواستید دوباره بخوانید."),
         QDateTime(QDate(2026, 11, 1), QTime(6, 0), Qt::UTC), true},
    };
    return items;
}

} // namespace

// Reading the list does not mark anything; that takes a call to markAnnouncementsRead(). Read
// state belongs to the phone, so it is shared by all its sessions and survives a sign-out.
ScriptedAnswer SamplePanel::announcements(const RecordedRequest &request)
{
    const QString phone = sessionPhone(request);
    if (phone.isEmpty())
        return invalidSession();
    const QSet<QString> read = m_readAnnouncements.value(phone);
    QJsonArray items;
    int unread = 0;
    for (const SampleAnnouncement &a : sampleAnnouncements()) {
        // For an account that has read nothing, a3 and a2 are unread and a1 is not, so the total
        // is 2. The condition must stay the same as in markAnnouncementsRead(), or the two counts
        // would disagree.
        const bool isUnread = !a.readFromStart && !read.contains(QLatin1String(a.id));
        unread += isUnread ? 1 : 0;
        items.append(QJsonObject{{QStringLiteral("id"), QLatin1String(a.id)},
                                 {QStringLiteral("title"), a.title},
                                 {QStringLiteral("body"), a.body},
                                 {QStringLiteral("kind"), QLatin1String(a.kind)},
                                 {QStringLiteral("publishedAt"), isoUtc(a.publishedAt)},
                                 {QStringLiteral("unread"), isUnread}});
    }
    return okJson(QJsonObject{{QStringLiteral("unread"), unread}, {QStringLiteral("items"), items}});
}

// Marks the whole list at once and ignores the request body. "marked" counts only what changed: 2
// on the first call for a phone, 0 on the next.
ScriptedAnswer SamplePanel::markAnnouncementsRead(const RecordedRequest &request)
{
    const QString phone = sessionPhone(request);
    if (phone.isEmpty())
        return invalidSession();
    // operator[] creates an empty set on the phone's first call, and the reference lets the loop
    // update it in place.
    QSet<QString> &read = m_readAnnouncements[phone];
    int marked = 0;
    for (const SampleAnnouncement &a : sampleAnnouncements()) {
        if (!a.readFromStart && !read.contains(QLatin1String(a.id))) {
            read.insert(QLatin1String(a.id));
            ++marked;
        }
    }
    return okJson(QJsonObject{{QStringLiteral("marked"), marked}});
}

ScriptedAnswer SamplePanel::support(const RecordedRequest &request)
{
    if (sessionPhone(request).isEmpty())
        return invalidSession();
    // Every kind of contact, both key spellings, and one with only a label.
    const QJsonArray contacts{
        QJsonObject{{QStringLiteral("kind"), QStringLiteral("phone")},
                    {QStringLiteral("label"), QStringLiteral("تلفن پشتیبانی")},
                    {QStringLiteral("value"), QStringLiteral("021-91001234")},
                    {QStringLiteral("url"), QStringLiteral("tel:+982191001234")}},
        QJsonObject{{QStringLiteral("label"), QStringLiteral("ایمیل")},
                    {QStringLiteral("value"), QStringLiteral("support@tarovel.example")},
                    {QStringLiteral("url"), QStringLiteral("mailto:support@tarovel.example")}},
        QJsonObject{{QStringLiteral("label"), QStringLiteral("تلگرام پشتیبانی")},
                    {QStringLiteral("handle"), QStringLiteral("@tarovel_support")},
                    {QStringLiteral("href"), QStringLiteral("https://t.me/tarovel_support")}},
        QJsonObject{{QStringLiteral("title"), QStringLiteral("بله")},
                    {QStringLiteral("handle"), QStringLiteral("@tarovel")},
                    {QStringLiteral("url"), QStringLiteral("https://ble.ir/tarovel")}},
        QJsonObject{{QStringLiteral("label"), QStringLiteral("واتس\u200cاپ")},
                    {QStringLiteral("url"), QStringLiteral("https://wa.me/989121234567")}},
        QJsonObject{{QStringLiteral("label"), QStringLiteral("پاسخ\u200cگویی هر روز از ۹ تا ۲۱")}},
    };
    // Only the first entry has a type and a value; the others carry just a label and a url.
    const QJsonArray social{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("instagram")},
                    {QStringLiteral("label"), QStringLiteral("اینستاگرام")},
                    {QStringLiteral("value"), QStringLiteral("@tarovel.app")},
                    {QStringLiteral("url"), QStringLiteral("https://instagram.com/tarovel.app")}},
        QJsonObject{{QStringLiteral("label"), QStringLiteral("یوتیوب")},
                    {QStringLiteral("url"), QStringLiteral("https://youtu.be/tarovel")}},
        QJsonObject{{QStringLiteral("label"), QStringLiteral("آپارات")},
                    {QStringLiteral("url"), QStringLiteral("https://www.aparat.com/tarovel")}},
        QJsonObject{{QStringLiteral("label"), QStringLiteral("وب\u200cسایت")},
                    {QStringLiteral("url"), QStringLiteral("https://tarovel.example")}},
    };
    return okJson(QJsonObject{{QStringLiteral("contacts"), contacts}, {QStringLiteral("social"), social}});
}

// Needs no session, so a client can ask before anyone has signed in.
ScriptedAnswer SamplePanel::version(const RecordedRequest &)
{
    return okJson(QJsonObject{{QStringLiteral("latest"), m_latestVersion}});
}

// Combines two sources in one answer: gifts come from the store and invites from the organisation
// part, both looked up by the session's phone.
ScriptedAnswer SamplePanel::inbox(const RecordedRequest &request)
{
    const QString phone = sessionPhone(request);
    if (phone.isEmpty())
        return invalidSession();
    return okJson(QJsonObject{{QStringLiteral("gifts"), m_store->waitingGifts(phone)},
                              {QStringLiteral("invites"), m_org->waitingInvites(phone)}});
}

QStringList SamplePanel::sampleProxyIds()
{
    QStringList ids;
    for (const SampleProxy &proxy : sampleProxies())
        ids.append(QLatin1String(proxy.id));
    return ids;
}

// Rewrites the link of each sample server, so a test that wants its own link for one of them must
// call setProxyLink() after this, not before.
void SamplePanel::setProxyCorePort(quint16 port)
{
    m_proxyCorePort = port;
    for (const SampleProxy &proxy : sampleProxies()) {
        // Each arg() fills the lowest marker left, so the order must stay user id, port, proxy id.
        // With port 18781 and de-1 the link contains ":18781?" and ends in "#de-1".
        m_proxyLinks.insert(QLatin1String(proxy.id),
                            QStringLiteral("vless://%1@127.0.0.1:%2?type=tcp&security=none&encryption=none#%3")
                                .arg(QLatin1String(kProxyCoreUserId))
                                .arg(port)
                                .arg(QLatin1String(proxy.id))
                                .toUtf8());
    }
}

// Changes only what proxyConfig() seals. The host and port that "/proxies" lists still come from
// the loopback address and m_proxyCorePort.
void SamplePanel::setProxyLink(const QString &id, const QByteArray &link)
{
    // Catches a mistyped id in builds with assertions. Where they are compiled out, an unknown id
    // would be added to the map, and proxyConfig() would then serve it.
    Q_ASSERT(m_proxyLinks.contains(id));
    m_proxyLinks.insert(id, link);
}

// Gives the plain link as it was before sealing, so a test can compare it with what a client
// unsealed; empty for an unknown id.
QByteArray SamplePanel::proxyLink(const QString &id) const
{
    return m_proxyLinks.value(id);
}

QString SamplePanel::deviceKey(const QString &phone) const
{
    return m_deviceKeys.value(phone);
}

ScriptedAnswer SamplePanel::proxies(const RecordedRequest &request)
{
    if (sessionPhone(request).isEmpty())
        return invalidSession();
    QJsonArray items;
    for (const SampleProxy &proxy : sampleProxies()) {
        items.append(QJsonObject{{QStringLiteral("id"), QLatin1String(proxy.id)},
                                 {QStringLiteral("label"), proxy.label},
                                 {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                 {QStringLiteral("port"), int(m_proxyCorePort)},
                                 {QStringLiteral("country"), QLatin1String(proxy.country)}});
    }
    // The body is a bare array, not an object with the list inside as in the other list answers
    // here.
    return ScriptedAnswer::json(200, QJsonDocument(items).toJson(QJsonDocument::Compact));
}

// The key is stored per phone, not per session. It outlives a sign-out, and when two clients share
// an account the last one to register is the one configurations are sealed for.
ScriptedAnswer SamplePanel::registerDeviceKey(const RecordedRequest &request)
{
    const QString phone = sessionPhone(request);
    if (phone.isEmpty())
        return invalidSession();
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body)
        return badRequest();
    // Only a key configurations can be sealed for is kept.
    const QString key = body->value(QStringLiteral("devicePublicKey")).toString();
    // A missing or non-string value reads as an empty string and is refused as well. Checking here
    // means a bad key fails at registration instead of later in proxyConfig().
    if (key.isEmpty() || !TestSealer(key).isValid())
        return badRequest();
    // Registering again, after a sign-out or from overlapping requests, replaces the key.
    m_deviceKeys.insert(phone, key);
    return okJson(QJsonObject{{QStringLiteral("ok"), true}});
}

// The client must have called registerDeviceKey() first. The checks run in a fixed order, so an
// unknown proxy answers 404 even when the phone has no key either; 409 therefore means that the
// proxy exists and only the key is missing.
ScriptedAnswer SamplePanel::proxyConfig(const RecordedRequest &request)
{
    const QString phone = sessionPhone(request);
    if (phone.isEmpty())
        return invalidSession();
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body || !body->value(QStringLiteral("proxyId")).isString())
        return badRequest();
    const QString id = body->value(QStringLiteral("proxyId")).toString();
    if (!m_proxyLinks.contains(id))
        return ScriptedAnswer::error(404, kUnknownProxy);
    const QString key = m_deviceKeys.value(phone);
    if (key.isEmpty())
        return ScriptedAnswer::error(409, kNoDeviceKey);
    // Sealed anew for each request with the key and link of that moment, so a replaced key or link
    // takes effect on the next call. The id goes into seal() along with the link.
    const QJsonObject sealed = TestSealer(key).seal(id, m_proxyLinks.value(id));
    // An empty object is taken as a failed seal and becomes a 500, so the client does not get an
    // ok answer without a configuration.
    if (sealed.isEmpty())
        return ScriptedAnswer::error(500, kSealFailed);
    return okJson(QJsonObject{{QStringLiteral("sealed"), sealed}});
}

// Adds a session without ending earlier ones, so a phone can hold several tokens. The phone is not
// validated here and must not be empty: handlers read an empty phone as no session.
QByteArray SamplePanel::createSession(const QString &phone)
{
    // Called for its side effect: it makes sure the phone has a profile, with createdAt set at the
    // first sign-in instead of the first profile request.
    profileFor(phone);
    const QByteArray token = randomToken();
    m_sessions.insert(token, phone);
    return token;
}

// Knows session tokens only; a pending device-slot token gives false until freeDevice() has traded
// it for a session.
bool SamplePanel::hasSession(const QByteArray &token) const
{
    return m_sessions.contains(token);
}

// Finds the profile or creates one that holds just the phone and the current time, which
// complete() reports as incomplete. Use the reference before another profile is inserted, because
// QHash may move its entries when it grows.
SamplePanel::Profile &SamplePanel::profileFor(const QString &phone)
{
    auto it = m_profiles.find(phone);
    if (it == m_profiles.end()) {
        Profile fresh;
        fresh.phone = phone;
        fresh.createdAt = QDateTime::currentDateTimeUtc();
        it = m_profiles.insert(phone, fresh);
    }
    return it.value();
}

// The sign-in check of the handlers: an empty result means they answer invalidSession(). A request
// without a token also ends up here as unknown, since createSession() does not store an empty
// token.
QString SamplePanel::sessionPhone(const RecordedRequest &request) const
{
    return m_sessions.value(request.bearerToken());
}

QJsonArray SamplePanel::products() const
{
    return m_store->products();
}

} // namespace testsupport
