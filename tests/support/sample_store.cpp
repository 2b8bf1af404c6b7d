/*
 * Plays the shop behind a test panel server, keeping catalogue, orders, wallets, subscriptions,
 * reviews and gifts in memory, with accounts keyed by phone number. The constructor seeds the
 * accounts and gifts; installRoutes then binds the handlers, which turn a request into a phone and
 * act on that phone's account. An order starts pending and is stored by addOrder. A wallet or free
 * order is completed inside the request, while a gateway order waits until its payment page calls
 * settle. Both ways reach fulfil, through markPaid, for purchases and renewals. Ids of every kind
 * come from one shared counter.
 */
#include "tests/support/sample_store.h"

#include "tests/support/panel_json.h"
#include "tests/support/test_panel_server.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace testsupport {

namespace {

constexpr qint64 kSecondsPerDay = 24 * 60 * 60;
// A whole percentage, so settle can work out the cashback in integers. The same number is sent to
// the client by wallet(), and the note text of the cashback entry spells out five percent by hand,
// so the three change together.
constexpr qint64 kCashbackPercent = 5;
constexpr double kReferralPercent = 2.5;
// Both bounds are inclusive and apply only to accounts with walletLimits set. wallet() announces
// these same two constants to the client, so what is shown and what topUp enforces stay equal.
constexpr qint64 kTopupMin = 50000;
constexpr qint64 kTopupMax = 50000000;
// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic plane
// counts as two. The text of kLongComment repeats the limit in Persian digits and must follow a
// change here.
constexpr int kMaxCommentLength = 1000;

// These five texts are both the internal state of an order and what the client receives in
// orderJson. settle, gateway and the seeds compare against them, so a changed spelling changes the
// protocol as well.
const QString kPending = QStringLiteral("pending");
const QString kPaid = QStringLiteral("paid");
const QString kRefunded = QStringLiteral("refunded");
const QString kFailed = QStringLiteral("failed");
const QString kCanceled = QStringLiteral("canceled");
const QString kWallet = QStringLiteral("wallet");
const QString kGateway = QStringLiteral("gateway");
// workspaceFor builds its addresses and cookie domain from this, and workspaceJson recognises the
// addresses to rewrite by the same suffix. It has no leading dot; the places that need one add it.
const QString kWorkspaceDomain = QStringLiteral("tarovel.example");

const QString kUnknownProduct = QStringLiteral("محصول پیدا نشد.");
const QString kNotForSale = QStringLiteral("این محصول هنوز برای خرید باز نیست.");
const QString kBadPlan = QStringLiteral("پکیج انتخاب‌شده نامعتبر است.");
const QString kShortBalance = QStringLiteral("موجودی کیف پول کافی نیست.");
const QString kUnknownSubscription = QStringLiteral("اشتراک پیدا نشد.");
const QString kCannotRenew = QStringLiteral("این اشتراک قابل تمدید نیست.");
const QString kWaitingRenew = QStringLiteral("این اشتراک هنوز فعال نشده و تمدید نمی‌شود.");
const QString kPausedRenew = QStringLiteral("این اکانت سازمانی را سازمان تمدید می‌کند.");
const QString kBadMethod = QStringLiteral("روش پرداخت نامعتبر است.");
const QString kBadRating = QStringLiteral("امتیاز باید عددی از ۱ تا ۵ باشد.");
const QString kLongComment = QStringLiteral("متن نظر حداکثر ۱۰۰۰ نویسه است.");
const QString kNotOwner = QStringLiteral("فقط خریداران این محصول می‌توانند نظر ثبت کنند.");
const QString kAlreadyReviewed = QStringLiteral("برای این محصول قبلاً نظر ثبت کرده‌اید.");

const QString kChatGptIcon = QStringLiteral(
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="10" fill="#10a37f"/>)"
    R"(<path d="M7 12h10M12 7v10" stroke="#fff" stroke-width="2" stroke-linecap="round"/></svg>)");
const QString kClaudeIcon = QStringLiteral(
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="5" fill="#d97757"/>)"
    R"(<path d="M12 6l1.8 4.2L18 12l-4.2 1.8L12 18l-1.8-4.2L6 12l4.2-1.8z" fill="#fff"/></svg>)");
const QString kMidjourneyIcon = QStringLiteral(
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 18h18L14 4z" fill="#1f2937"/>)"
    R"(<path d="M3 20h18" stroke="#1f2937" stroke-width="2"/></svg>)");
const QString kPerplexityIcon = QStringLiteral(
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="3" y="3" width="18" height="18" rx="4" fill="#20808d"/>)"
    R"(<path d="M12 5v14M6 9h12M6 15h12" stroke="#fff" stroke-width="1.8"/></svg>)");
const QString kDeepSeekIcon = QStringLiteral(
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="10" fill="#4d6bfe"/>)"
    R"(<path d="M6 13c3 3 9 3 12-2" stroke="#fff" stroke-width="2" fill="none" stroke-linecap="round"/></svg>)");
const QString kGrokIcon = QStringLiteral(
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="10" fill="#111"/>)"
    R"(<path d="M7 17L17 7M10 7h7v7" stroke="#fff" stroke-width="2" fill="none"/></svg>)");

// Keeps an absent text apart from an empty one: nullopt becomes JSON null, while an empty string
// stays a string.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// One package of a product. The position in the "plans" array is its identity: the client sends
// that index as planIndex, so reordering the packages changes what an index buys.
QJsonObject plan(int days, qint64 price, const QString &label)
{
    return QJsonObject{{QStringLiteral("days"), days}, {QStringLiteral("price"), price},
                       {QStringLiteral("label"), label}};
}

// A tier is bought by its own id and has one fixed length of 30 days, so planFor accepts only
// index 0 for it. listPrice is a QJsonValue so that a tier without a crossed-out price can pass
// null. The "Claude " prefix is fixed here, so this helper fits the tiers of that one product
// only.
QJsonObject tier(const char *id, const QString &title, const QString &tagline, qint64 price, QJsonValue listPrice,
                 bool preorder, bool comingSoon, bool isDefault)
{
    return QJsonObject{{QStringLiteral("id"), QLatin1String(id)},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("name"), QStringLiteral("Claude ") + title},
                       {QStringLiteral("tagline"), tagline},
                       {QStringLiteral("price"), price},
                       {QStringLiteral("listPrice"), listPrice},
                       {QStringLiteral("durationDays"), 30},
                       {QStringLiteral("preorder"), preorder},
                       {QStringLiteral("comingSoon"), comingSoon},
                       {QStringLiteral("isDefault"), isDefault}};
}

// The fields every catalogue item has; the rest are laid over it.
QJsonObject catalogueItem(const char *id, const char *slug, const QString &name, const QString &description,
                    qint64 price, const QJsonObject &extra)
{
    QJsonObject item{{QStringLiteral("id"), QLatin1String(id)},
                     {QStringLiteral("slug"), QLatin1String(slug)},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("description"), description},
                     {QStringLiteral("typeLabel"), QStringLiteral("هوش مصنوعی")},
                     {QStringLiteral("price"), price},
                     {QStringLiteral("listPrice"), QJsonValue::Null},
                     {QStringLiteral("presaleUntil"), QJsonValue::Null},
                     {QStringLiteral("preorder"), false},
                     {QStringLiteral("durationDays"), 30},
                     {QStringLiteral("comingSoon"), false},
                     {QStringLiteral("isFeature"), false},
                     {QStringLiteral("image"), QJsonValue::Null}};
    // QJsonObject::insert replaces an existing key, so a value in extra wins over the default
    // above, as durationDays 7 does over 30. Keys without a default, such as "plans", "tiers" and
    // "iconSvg", exist only when extra brings them.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

// Plans of the catalogue item as the client reads them, with its fallback.
QJsonArray plansOf(const QJsonObject &item)
{
    // A missing "plans" key and an empty array both end in the fallback, since toArray() gives an
    // empty array for a missing key.
    const QJsonArray plans = item.value(QStringLiteral("plans")).toArray();
    if (!plans.isEmpty())
        return plans;
    // The made-up package has no "label", which planFor reads as no plan name. For the free trial
    // product it comes out as 7 days at price 0.
    return QJsonArray{QJsonObject{{QStringLiteral("days"), item.value(QStringLiteral("durationDays"))},
                                  {QStringLiteral("price"), item.value(QStringLiteral("price"))}}};
}

// A preorder waits for delivery; a sold-out product or plan waits in the queue.
std::optional<QString> deliveryOf(bool preorder, const QString &id)
{
    // The preorder test comes first, so a preordered item is never reported as queued. nullopt
    // means delivery at once, and fulfil takes exactly that as the sign to activate the
    // subscription. The id may be a tier's: kClaudePro is queued, while its parent kClaude bought
    // by product id is not.
    if (preorder)
        return QStringLiteral("preorder");
    if (id == QLatin1String(SampleStore::kPerplexity) || id == QLatin1String(SampleStore::kClaudePro))
        return QStringLiteral("queued");
    return std::nullopt;
}

// A missing key or a value that is not a string gives an empty string, so a caller that must tell
// these apart has to look at the object itself.
QString textOf(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// Describes where a subscription's service opens. The choice cookie carries the subscription id,
// so each subscription gets a cookie of its own unless a seed overrides it. Callers that want a
// workspace without a pinned address remove "pinnedUrl" afterwards.
QJsonObject workspaceFor(const QString &subscriptionId, const QString &slug)
{
    // The pinned address carries the id without dashes, so s-101 becomes s101 there, while the
    // choice cookie keeps the id as it is.
    QString pinnedId = subscriptionId;
    pinnedId.remove(u'-');
    return QJsonObject{
        {QStringLiteral("url"), QStringLiteral("https://%1.%2/").arg(slug, kWorkspaceDomain)},
        {QStringLiteral("cookieDomain"), u'.' + kWorkspaceDomain},
        {QStringLiteral("choiceCookie"), QStringLiteral("mg_ws_") + subscriptionId},
        {QStringLiteral("pinnedUrl"),
         QStringLiteral("https://panel.%1/api/workspace/%2/proxy").arg(kWorkspaceDomain, pinnedId)},
    };
}

// Gives an amount grouped in threes, in Persian digits and with the currency word. The callers
// pass amounts of zero or more.
QString persianAmount(qint64 amount)
{
    // The page is for people; the client formats its own amounts.
    QString digits = QString::number(amount);
    // Goes from the right so that an insertion does not move the places still to be visited. For
    // 1234567 the separators go in at index 4 and then at index 1, giving groups of 1, 234 and
    // 567; for 50000 only index 2 is used. The condition i > 0 keeps a separator from leading a
    // number such as 890000.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u'٬');
    for (QChar &c : digits) {
        if (c >= u'0' && c <= u'9')
            c = QChar(u'۰' + (c.unicode() - u'0'));
    }
    return digits + QStringLiteral(" تومان");
}

// The title is escaped here, but the body is inserted as markup, so whoever builds the body must
// escape the values inside it. Both go through one arg() call, which fills the places in a single
// pass; a percent sign followed by a digit in the body is therefore not taken for a placeholder.
ScriptedAnswer htmlPage(int status, const QString &title, const QString &body)
{
    const QString page = QStringLiteral(
        "<!doctype html><html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\"><title>%1</title>"
        "<style>body{font-family:Vazirmatn,Tahoma,sans-serif;max-width:36em;margin:3em auto;padding:0 1em;"
        "line-height:1.9}a{display:inline-block;margin:.3em .5em .3em 0;padding:.4em 1em;border:1px solid #888;"
        "border-radius:.5em;text-decoration:none}code{direction:ltr;unicode-bidi:embed}</style></head>"
        "<body><h1>%1</h1>%2</body></html>")
                             .arg(title.toHtmlEscaped(), body);
    return ScriptedAnswer::text(status, page.toUtf8(), "text/html; charset=utf-8");
}

} // namespace

// Takes two lookups: phoneOf turns a request into the caller's phone, empty when there is no
// session, and nameOf turns a phone into a display name and may be left empty.
SampleStore::SampleStore(TestPanelServer &server, PhoneOf phoneOf, NameOf nameOf)
    : m_server(server)
    , m_phoneOf(std::move(phoneOf))
    , m_nameOf(std::move(nameOf))
    // Whole seconds, as the answers write their times.
    , m_startedAt(QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC))
{
    // The end of the presale is set before seeding because the seeds look products up, and each
    // lookup builds the whole catalogue including that date. The seeding steps share the id
    // counter, so an entry added to one of them shifts the generated ids of everything seeded
    // after it.
    setPresaleMinutes(kDefaultPresaleMinutes);
    seedStoreAccount();
    seedReceiverAccount();
    seedWorkspaceAccount();
    seedGifts();
}

// Counts from the moment the store was made, not from the call, so repeated calls do not add up. A
// negative number puts the end in the past. The products are built anew for each request, so a
// change shows in the next answer.
void SampleStore::setPresaleMinutes(int minutes)
{
    m_presaleUntil = m_startedAt.addSecs(qint64(minutes) * 60);
}

// Reads through value(), which yields a default account for an unknown phone and does not add one
// to the store.
qint64 SampleStore::balance(const QString &phone) const
{
    return m_accounts.value(phone).balance;
}

void SampleStore::installRoutes()
{
    // Wraps a member function as a server handler. The stored closures hold this, so the store has
    // to outlive the server's use of them.
    const auto route = [this](const QByteArray &method, const QString &path,
                              ScriptedAnswer (SampleStore::*handler)(const RecordedRequest &)) {
        m_server.onHandler(method, path, [this, handler](const RecordedRequest &request) {
            return (this->*handler)(request);
        });
    };
    // The catalogue is the same for everybody, so this route does not ask for a session, unlike
    // the API routes below it.
    m_server.onHandler("GET", QStringLiteral("/products"), [this](const RecordedRequest &) {
        return okJson(products());
    });
    route("GET", QStringLiteral("/subscriptions/me"), &SampleStore::subscriptions);
    route("GET", QStringLiteral("/wallet"), &SampleStore::wallet);
    route("POST", QStringLiteral("/purchases/checkout"), &SampleStore::checkout);
    route("POST", QStringLiteral("/purchases/renew"), &SampleStore::renew);
    route("GET", QStringLiteral("/purchases/me"), &SampleStore::orders);
    route("GET", QStringLiteral("/reviews/mine/all"), &SampleStore::reviewedProducts);
    route("GET", QStringLiteral("/reviews/mine"), &SampleStore::myReview);
    route("POST", QStringLiteral("/reviews"), &SampleStore::submitReview);
    route("POST", QStringLiteral("/wallet/topup"), &SampleStore::topUp);
    route("GET", QStringLiteral("/payments"), &SampleStore::payments);
    route("GET", QStringLiteral("/gifts"), &SampleStore::gifts);
    route("POST", QStringLiteral("/gifts"), &SampleStore::giftAction);
    // Outside the API, as a gateway's own site would be; the browser has no token.
    route("GET", QStringLiteral("/gateway/*"), &SampleStore::gateway);
}

// The one source of prices, lengths and flags: planFor, the gift plans and the subscription
// answers read from it. It is built on every call, so the presale date is current, and a price
// changed here reaches checkout and gifts together.
QJsonArray SampleStore::products() const
{
    const QJsonObject chatGpt = catalogueItem(
        kChatGpt, "chatgpt", QStringLiteral("ChatGPT Plus"),
        QStringLiteral("اکانت اختصاصی با دسترسی به GPT-4o، ساخت تصویر و تحلیل فایل؛ تحویل فوری پس از پرداخت."),
        890000,
        {{QStringLiteral("iconSvg"), kChatGptIcon},
         {QStringLiteral("listPrice"), 1100000},
         {QStringLiteral("plans"),
          QJsonArray{plan(30, 890000, QStringLiteral("یک ماهه")), plan(90, 2490000, QStringLiteral("سه ماهه")),
                     plan(180, 4690000, QStringLiteral("شش ماهه"))}},
         {QStringLiteral("tiers"), QJsonArray{}}});
    // The tier ids listed here are valid product ids for checkout, next to the id of the product
    // itself. Between them the tiers cover a queued delivery, a preorder and one that is not on
    // sale yet.
    const QJsonObject claude = catalogueItem(
        kClaude, "claude", QStringLiteral("Claude"),
        QStringLiteral("دستیار نوشتن و برنامه\u200cنویسی Anthropic؛ پلن مناسب کار خود را انتخاب کنید."), 950000,
        {{QStringLiteral("iconSvg"), kClaudeIcon},
         {QStringLiteral("plans"), QJsonArray{plan(30, 950000, QStringLiteral("یک ماهه"))}},
         {QStringLiteral("tiers"),
          QJsonArray{tier(kClaudePro, QStringLiteral("Pro"), QStringLiteral("برای کار روزانه؛ تحویل از صف"), 950000,
                          1150000, false, false, true),
                     tier(kClaudeMax, QStringLiteral("Max"), QStringLiteral("پنج برابر ظرفیت Pro"), 4200000,
                          QJsonValue::Null, true, false, false),
                     tier(kClaudeTeam, QStringLiteral("Team"), QStringLiteral("برای تیم\u200cها"), 2900000,
                          QJsonValue::Null, false, true, false)}}});
    // No "plans" key: the client falls back to one plan of durationDays at price.
    const QJsonObject midjourney = catalogueItem(
        kMidjourney, "midjourney", QStringLiteral("Midjourney"),
        QStringLiteral("ساخت تصویر با کیفیت بالا؛ در دوره پیش\u200cفروش با تخفیف."), 1350000,
        {{QStringLiteral("iconSvg"), kMidjourneyIcon},
         {QStringLiteral("typeLabel"), QStringLiteral("تصویرسازی")},
         {QStringLiteral("listPrice"), 1600000},
         {QStringLiteral("presaleUntil"), isoUtc(m_presaleUntil)},
         {QStringLiteral("preorder"), true}});
    // Listed but not buyable: planFor refuses it with 409 because of comingSoon, before its empty
    // "plans" array could matter.
    const QJsonObject gemini = catalogueItem(kGemini, "gemini", QStringLiteral("Gemini Advanced"),
                                       QStringLiteral("به\u200cزودی: دسترسی به مدل\u200cهای پیشرفته Google."), 990000,
                                       {{QStringLiteral("comingSoon"), true}, {QStringLiteral("plans"), QJsonArray{}}});
    // The catalogue entry carries no mark of the full queue; deliveryOf knows this product by its
    // id.
    const QJsonObject perplexity = catalogueItem(
        kPerplexity, "perplexity", QStringLiteral("Perplexity Pro"),
        QStringLiteral("جست\u200cوجوی هوشمند با منبع؛ ظرفیت پر است و خرید در صف تحویل می\u200cماند."), 450000,
        {{QStringLiteral("iconSvg"), kPerplexityIcon},
         {QStringLiteral("plans"), QJsonArray{plan(30, 450000, QStringLiteral("یک ماهه"))}}});
    // With a price of 0 checkout completes the order at once whatever the payment method, and
    // writes neither a wallet transaction nor a payment.
    const QJsonObject deepSeek = catalogueItem(
        kDeepSeek, "deepseek", QStringLiteral("DeepSeek"),
        QStringLiteral("هفت روز آزمایشی رایگان؛ بدون پرداخت فعال می\u200cشود."), 0,
        {{QStringLiteral("iconSvg"), kDeepSeekIcon}, {QStringLiteral("durationDays"), 7}});
    // isFeature keeps fulfil from attaching a workspace to a purchase of this product.
    const QJsonObject chatBackup = catalogueItem(
        kChatBackup, "chat-backup", QStringLiteral("پشتیبان چت"),
        QStringLiteral("گفتگوهای ChatGPT خود را در اپ بخوانید؛ سرویسی در فضای کار باز نمی\u200cکند."), 190000,
        {{QStringLiteral("typeLabel"), QStringLiteral("قابلیت")}, {QStringLiteral("isFeature"), true}});
    // checkout knows this product by its id and, unless the wallet pays, answers with an order but
    // no payment address.
    const QJsonObject grok = catalogueItem(
        kGrok, "grok", QStringLiteral("Grok"),
        QStringLiteral("درگاه این محصول هنوز آماده نیست؛ خرید آنلاین فقط ثبت سفارش می\u200cکند."), 720000,
        {{QStringLiteral("iconSvg"), kGrokIcon}});
    return QJsonArray{chatGpt, claude, midjourney, gemini, perplexity, deepSeek, chatBackup, grok};
}

// Finds catalogue products only; a tier id gives nullopt, so callers holding a tier must pass the
// id of its parent product.
std::optional<QJsonObject> SampleStore::product(const QString &id) const
{
    for (const QJsonValue &item : products()) {
        if (item.toObject().value(QStringLiteral("id")).toString() == id)
            return item.toObject();
    }
    return std::nullopt;
}

// Turns what the client sends, a product or tier id and an index, into the price, length and
// delivery that will be charged and granted. On nullopt, refusal holds the answer to send: 404 for
// an unknown id, 409 for something not on sale yet, 400 for a bad index. On success refusal is
// left untouched. The price comes from the catalogue and not from the client.
std::optional<SampleStore::Plan> SampleStore::planFor(const QString &productOrTierId, qint64 planIndex,
                                                      ScriptedAnswer &refusal) const
{
    for (const QJsonValue &value : products()) {
        const QJsonObject item = value.toObject();
        const QString productId = textOf(item, "id");
        const QString name = textOf(item, "name");
        if (productId == productOrTierId) {
            if (item.value(QStringLiteral("comingSoon")).toBool()) {
                refusal = ScriptedAnswer::error(409, kNotForSale);
                return std::nullopt;
            }
            const QJsonArray plans = plansOf(item);
            // Checked before at(), which must not be called outside the list. For the product with
            // three packages, 0 to 2 pass; index 1 gives 90 days for 2490000.
            if (planIndex < 0 || planIndex >= plans.size()) {
                refusal = ScriptedAnswer::error(400, kBadPlan);
                return std::nullopt;
            }
            const QJsonObject chosen = plans.at(planIndex).toObject();
            Plan result;
            result.productId = productId;
            result.name = name;
            // planName stays unset for a package without a label, so the client receives null and
            // not an empty name.
            if (chosen.contains(QStringLiteral("label")))
                result.planName = textOf(chosen, "label");
            result.price = chosen.value(QStringLiteral("price")).toInteger();
            result.days = chosen.value(QStringLiteral("days")).toInteger(30);
            result.preorder = item.value(QStringLiteral("preorder")).toBool();
            result.delivery = deliveryOf(result.preorder, productId);
            return result;
        }
        for (const QJsonValue &tierValue : item.value(QStringLiteral("tiers")).toArray()) {
            const QJsonObject t = tierValue.toObject();
            if (textOf(t, "id") != productOrTierId)
                continue;
            if (t.value(QStringLiteral("comingSoon")).toBool()) {
                refusal = ScriptedAnswer::error(409, kNotForSale);
                return std::nullopt;
            }
            if (planIndex != 0) {
                refusal = ScriptedAnswer::error(400, kBadPlan);
                return std::nullopt;
            }
            Plan result;
            // The plan keeps the parent's productId, so later product lookups and ownership tests
            // work, and holds the tier's id apart in tierId. The name joins both, as in "Claude
            // Pro".
            result.productId = productId;
            result.tierId = productOrTierId;
            result.name = name + u' ' + textOf(t, "title");
            result.planName = textOf(t, "title");
            result.price = t.value(QStringLiteral("price")).toInteger();
            result.days = t.value(QStringLiteral("durationDays")).toInteger(30);
            result.preorder = t.value(QStringLiteral("preorder")).toBool();
            // The tier's own id goes in here, because the queue is decided per tier and not by the
            // parent product.
            result.delivery = deliveryOf(result.preorder, productOrTierId);
            return result;
        }
    }
    refusal = ScriptedAnswer::error(404, kUnknownProduct);
    return std::nullopt;
}

// Creates the account on first use, so a valid session for a phone nobody seeded simply has an
// empty one. Code that must not create an account, such as the const methods, reads
// m_accounts.value() instead.
SampleStore::Account &SampleStore::account(const QString &phone)
{
    return m_accounts[phone];
}

QString SampleStore::nextId(const char *prefix)
{
    // One counter serves all prefixes, so o-7 and t-7 cannot both come from here; the prefix only
    // tells the kinds apart for a reader. The numbers within one kind have gaps, and a test should
    // not count on them being consecutive.
    return QLatin1String(prefix) + QString::number(++m_nextId);
}

// setPath replaces whatever path the base address has, so the payment page lies at the root of the
// same server. The path must match the wildcard route bound in installRoutes.
QUrl SampleStore::paymentUrl(const QString &orderId) const
{
    QUrl url(m_server.baseUrl());
    url.setPath(QStringLiteral("/gateway/") + orderId);
    return url;
}

// The single place where a balance changes, which keeps the balance and the ledger in step. A
// debit is a negative amount. Nothing here stops a balance from going below zero, so the callers
// compare the price with the balance first.
void SampleStore::addTransaction(Account &account, qint64 amount, const QString &kind, const QString &title,
                                 const std::optional<QString> &note)
{
    // Must come before the entry is built, since balanceAfter records the balance with this amount
    // already in it. Prepending keeps the ledger newest first, the order in which wallet() sends
    // it.
    account.balance += amount;
    account.transactions.prepend(QJsonObject{{QStringLiteral("id"), nextId("t-")},
                                             {QStringLiteral("amount"), amount},
                                             {QStringLiteral("kind"), kind},
                                             {QStringLiteral("title"), title},
                                             {QStringLiteral("note"), orNull(note)},
                                             {QStringLiteral("balanceAfter"), account.balance},
                                             {QStringLiteral("createdAt"), isoUtc(QDateTime::currentDateTimeUtc())}});
}

// Returns a reference into the account's list so that callers change the stored order and not
// their own copy. It holds only until the next order is added to the same account.
SampleStore::Order &SampleStore::addOrder(Account &account, const QString &phone, Order order)
{
    // Remembers the owner because the payment page is opened without a session and has only the
    // order id to go by. It also has to run before the move below, which may empty order.id.
    m_orderPhones.insert(order.id, phone);
    account.orders.prepend(std::move(order));
    return account.orders.first();
}

// Grants what a paid order bought: a longer subscription for a renewal, a new one otherwise. It
// does not check the order's status, and a second call would grant it again, so callers must reach
// it once per order. Appending may move the subscriptions, which ends the life of references into
// that list.
void SampleStore::fulfil(Account &account, const Order &order)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (order.kind == OrderKind::renewal) {
        for (Subscription &s : account.subscriptions) {
            if (s.id != order.subscriptionId)
                continue;
            // Days are added to whichever is later, now or the old end. With renewDays of 30, a
            // subscription with 2 days left ends 32 days from now, and one that expired 5 days ago
            // ends 30 days from now, so the lapsed days are not charged.
            if (s.expiresAt)
                s.expiresAt = std::max(now, *s.expiresAt).addDays(s.renewDays);
            else
                s.days += s.renewDays;
            // Also brings an expired subscription back, which is what a renewal of one means.
            s.isActive = true;
            s.status = QStringLiteral("active");
        }
        return;
    }

    const Plan &plan = order.plan;
    Subscription s;
    s.id = nextId("s-");
    s.productId = plan.productId;
    s.planId = plan.tierId;
    s.planName = plan.planName;
    s.preorder = plan.preorder;
    // Queued and preordered purchases wait for an account.
    s.isActive = !plan.delivery;
    s.status = s.isActive ? QStringLiteral("active") : QStringLiteral("waiting");
    // An active subscription has an end date, a waiting one only a number of days, so its time
    // does not run while it waits for delivery. subscriptionJson relies on this to choose where
    // daysRemaining comes from.
    if (s.isActive)
        s.expiresAt = now.addDays(plan.days);
    else
        s.days = plan.days;
    // Later renewals cost and add what this purchase did, so a 90-day package renews for 90 days
    // at its own price.
    s.renewPrice = plan.price;
    s.renewDays = plan.days;
    const std::optional<QJsonObject> item = product(plan.productId);
    if (item && !item->value(QStringLiteral("isFeature")).toBool())
        s.workspace = workspaceFor(s.id, textOf(*item, "slug"));
    account.subscriptions.append(s);
}

// Builds an order without storing it; addOrder does that. The kind keeps its default here, and
// callers placing a top-up, a renewal or a gift set it before storing, because markPaid, settle
// and orders() branch on it.
SampleStore::Order SampleStore::pendingOrder(const QString &productId, const QString &productName, qint64 amount)
{
    Order order;
    order.id = nextId("o-");
    order.productId = productId;
    order.productName = productName;
    order.amount = amount;
    order.status = kPending;
    order.createdAt = QDateTime::currentDateTimeUtc();
    return order;
}

// Completes a purchase or renewal. The money must already be accounted for, by a wallet debit in
// the request handler or by the gateway payment in settle. The order passed in has to be the
// stored one, or the account's history would still show it as pending.
void SampleStore::markPaid(Account &account, Order &order, const QDateTime &paidAt)
{
    order.status = kPaid;
    order.paidAt = paidAt;
    // Only a purchase has a delivery; a renewal leaves the field null for the client.
    if (order.kind == OrderKind::purchase)
        order.delivery = order.plan.delivery;
    fulfil(account, order);
}

ScriptedAnswer SampleStore::gatewayAnswer(const Order &order) const
{
    return okJson(QJsonObject{{QStringLiteral("paymentUrl"), paymentUrl(order.id).toString()},
                              {QStringLiteral("orderId"), order.id},
                              {QStringLiteral("amount"), order.amount}});
}

// Applies the outcome chosen on the payment page. A payment record is written for each outcome,
// while goods or money move only for paid and refunded. A failed or cancelled gift order leaves
// its gift "awaiting", where neither side sees it.
void SampleStore::settle(const QString &phone, Order &order, const QString &status)
{
    // An order can be settled once. Without this, reloading the page of a paid order would credit
    // the wallet or grant the subscription again.
    if (order.status != kPending)
        return;
    Account &owner = account(phone);
    order.status = status;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A refund means the gateway took the money first, so its payment record reads "success" with
    // a reference, and the return shows as a wallet transaction. Failed and cancelled payments
    // keep their own status and have no reference.
    const bool paid = status == kPaid || status == kRefunded;
    // The reference takes a number from the shared counter before addPayment draws its id. With
    // the counter at 50 the reference ends in 700000050 and the payment becomes pay-52.
    addPayment(owner, order.productName, order.amount, kGateway, paid ? QStringLiteral("success") : status,
               paid ? std::optional<QString>(QStringLiteral("GW") + QString::number(700000000 + m_nextId++))
                    : std::nullopt,
               now);
    if (status == kPaid) {
        if (order.kind == OrderKind::topup) {
            order.paidAt = now;
            // The wallet is credited here and not when the top-up is requested, so an abandoned
            // payment changes nothing. Returning right after keeps top-ups out of the cashback
            // below.
            addTransaction(owner, order.amount, QStringLiteral("topup"), QStringLiteral("شارژ کیف پول"),
                           QStringLiteral("درگاه پرداخت"));
            return;
        }
        if (order.kind == OrderKind::gift) {
            order.paidAt = now;
            // Only now does the receiver see it, and the giver's history list it.
            if (Gift *gift = findGift(order.giftId)) {
                // buyGift does the same at once for a wallet payment. The seven days to claim
                // start with the payment, not with the order, so a gift paid late is not
                // shortened.
                gift->status = QStringLiteral("sent");
                gift->sentAt = now;
                gift->claimBy = now.addDays(7);
            }
        } else {
            markPaid(owner, order, now);
        }
        // The club gives back part of every gateway payment.
        const qint64 cashback = order.amount * kCashbackPercent / 100;
        if (cashback > 0)
            addTransaction(owner, cashback, QStringLiteral("cashback"), QStringLiteral("بازگشت وجه خرید"),
                           QStringLiteral("۵٪ از ") + order.productName);
    } else if (status == kRefunded) {
        // The money goes to the wallet and not back through the gateway. Nothing is fulfilled for
        // a refunded order, so there is no subscription to take away.
        if (order.amount > 0)
            addTransaction(owner, order.amount, QStringLiteral("refund"),
                           QStringLiteral("بازگشت وجه ") + order.productName);
    }
}

// Only writes history; the balance is the business of addTransaction, and a wallet purchase needs
// both calls. The amount is the positive price here, while the matching wallet transaction is
// negative.
void SampleStore::addPayment(Account &account, const QString &productName, qint64 amount, const QString &method,
                             const QString &status, const std::optional<QString> &ref, const QDateTime &at)
{
    account.payments.prepend(QJsonObject{{QStringLiteral("id"), nextId("pay-")},
                                         {QStringLiteral("productName"), productName},
                                         {QStringLiteral("amount"), amount},
                                         {QStringLiteral("method"), method},
                                         {QStringLiteral("status"), status},
                                         {QStringLiteral("ref"), orNull(ref)},
                                         {QStringLiteral("createdAt"), isoUtc(at)}});
}

// Only opens a pending order and hands out its payment address. The wallet is credited once the
// payment page settles that order as paid.
ScriptedAnswer SampleStore::topUp(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    const std::optional<QJsonObject> body = requestBodyObject(request);
    const QJsonValue amountValue = body ? body->value(QStringLiteral("amount")) : QJsonValue();
    // toInteger() falls back to 0 for a number that is not a whole one, so 50000.5 compares
    // unequal and is refused as malformed. A missing body or amount fails the isDouble() test
    // first.
    if (!amountValue.isDouble() || amountValue.toDouble() != double(amountValue.toInteger()))
        return badRequest();
    const qint64 amount = amountValue.toInteger();
    Account &owner = account(phone);
    // Accounts without limits skip both bounds and are held only to the test for at least 1
    // further down, so the order of these tests decides which message a limited account gets for
    // zero.
    if (owner.walletLimits && amount < kTopupMin)
        return ScriptedAnswer::error(422, QStringLiteral("حداقل مبلغ شارژ ") + persianAmount(kTopupMin) + u'.');
    if (owner.walletLimits && amount > kTopupMax)
        return ScriptedAnswer::error(422, QStringLiteral("حداکثر مبلغ شارژ ") + persianAmount(kTopupMax) + u'.');
    if (amount < 1)
        return ScriptedAnswer::error(422, QStringLiteral("مبلغ نامعتبر است."));
    // A top-up has no product, hence the empty product id. The kind set next keeps it out of the
    // invoice list and sends settle to the wallet branch.
    Order order = pendingOrder(QString(), QStringLiteral("شارژ کیف پول"), amount);
    order.kind = OrderKind::topup;
    const Order &placed = addOrder(owner, phone, order);
    return okJson(QJsonObject{{QStringLiteral("paymentUrl"), paymentUrl(placed.id).toString()}});
}

ScriptedAnswer SampleStore::payments(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    QJsonArray items;
    for (const QJsonObject &payment : account(phone).payments)
        items.append(payment);
    return okJson(items);
}

// A purchase still waiting for delivery counts as owned, and so does an organisation's paused
// account, which keeps isActive. An expired subscription does not, so its holder can no longer
// post a review.
bool SampleStore::owns(const Account &account, const QString &productId) const
{
    return std::any_of(account.subscriptions.begin(), account.subscriptions.end(), [&](const Subscription &s) {
        return s.productId == productId && (s.isActive || s.status == u"waiting");
    });
}

// The client's view of a subscription, with the whole catalogue item inside it. A product id the
// catalogue does not know gives an empty object there. The "workspace" key is left out, not sent
// as null, when there is none.
QJsonObject SampleStore::subscriptionJson(const Subscription &s) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A day begun counts as a day left, so a fresh 30-day purchase reads 30.
    const qint64 days = s.expiresAt
                          ? std::max<qint64>(0, (now.secsTo(*s.expiresAt) + kSecondsPerDay - 1) / kSecondsPerDay)
                          : s.days;
    QJsonObject json{{QStringLiteral("id"), s.id},
                     {QStringLiteral("product"), product(s.productId).value_or(QJsonObject{})},
                     {QStringLiteral("expiresAt"), s.expiresAt ? QJsonValue(isoUtc(*s.expiresAt)) : QJsonValue()},
                     {QStringLiteral("status"), s.status},
                     {QStringLiteral("isActive"), s.isActive},
                     {QStringLiteral("daysRemaining"), days},
                     {QStringLiteral("preorder"), s.preorder},
                     {QStringLiteral("renewPrice"), s.renewPrice},
                     {QStringLiteral("planName"), orNull(s.planName)},
                     {QStringLiteral("planId"), orNull(s.planId)},
                     {QStringLiteral("title"), orNull(s.title)},
                     {QStringLiteral("orgName"), orNull(s.orgName)},
                     {QStringLiteral("canRenew"), s.canRenew}};
    if (!s.workspace.isUndefined())
        json.insert(QStringLiteral("workspace"), workspaceJson(s.workspace));
    return json;
}

// Points the workspace addresses at the port of a local server when one is set; with port 0 they
// go out as stored. It changes a copy, so the stored workspace keeps its plain addresses and the
// port can be set at any time.
QJsonValue SampleStore::workspaceJson(const QJsonValue &workspace) const
{
    if (m_workspacePort == 0 || !workspace.isObject())
        return workspace;
    QJsonObject object = workspace.toObject();
    for (const char *key : {"url", "pinnedUrl"}) {
        QUrl url(object.value(key).toString());
        // Rewrites only hosts below the workspace domain. A workspace without "pinnedUrl" yields
        // an address with no host and is skipped here, so the rewrite does not bring in a key that
        // a seed removed.
        if (!url.host().endsWith(u'.' + kWorkspaceDomain))
            continue;
        url.setPort(m_workspacePort);
        object.insert(key, url.toString());
    }
    return object;
}

// Answers for one subscription of a phone the caller already knows. An id the account does not
// hold still gets an active answer with 12 days left, so a test can use ids it never seeded.
ScriptedAnswer SampleStore::heartbeat(const QString &phone, const QString &subscriptionId) const
{
    // Kept in a named copy because value() returns a temporary; iterators into that would be
    // dangling by the next line.
    const QList<Subscription> held = m_accounts.value(phone).subscriptions;
    const auto found = std::find_if(held.begin(), held.end(),
                                    [&subscriptionId](const Subscription &s) { return s.id == subscriptionId; });
    QJsonObject subscription{{QStringLiteral("id"), subscriptionId},
                             {QStringLiteral("isActive"), true},
                             {QStringLiteral("daysRemaining"), 12},
                             {QStringLiteral("status"), QStringLiteral("active")}};
    if (found != held.end()) {
        // Lets a seeded subscription end the session by itself while the other routes still accept
        // the same phone.
        if (found->heartbeat == Heartbeat::unauthorized)
            return invalidSession();
        const QJsonObject item = subscriptionJson(*found);
        subscription.insert(QStringLiteral("isActive"), found->isActive);
        // Taken from the subscription's own JSON so that a heartbeat and the subscription list do
        // the same rounding of days.
        subscription.insert(QStringLiteral("daysRemaining"), item.value(QStringLiteral("daysRemaining")));
        subscription.insert(QStringLiteral("status"), found->status);
        // Removed after being filled in, so the answer lacks the key altogether, which is a
        // different case for the client than false.
        if (found->heartbeat == Heartbeat::withoutIsActive)
            subscription.remove(QStringLiteral("isActive"));
    }
    return okJson(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("subscription"), subscription}});
}

// Carries only the id and name of the product as they were at the time of the order, so an invoice
// does not change with the catalogue.
QJsonObject SampleStore::orderJson(const Order &order)
{
    return QJsonObject{
        {QStringLiteral("id"), order.id},
        {QStringLiteral("product"),
         QJsonObject{{QStringLiteral("id"), order.productId}, {QStringLiteral("name"), order.productName}}},
        {QStringLiteral("amount"), order.amount},
        {QStringLiteral("status"), order.status},
        {QStringLiteral("createdAt"), isoUtc(order.createdAt)},
        {QStringLiteral("paidAt"), order.paidAt ? QJsonValue(isoUtc(*order.paidAt)) : QJsonValue()},
        {QStringLiteral("delivery"), orNull(order.delivery)},
    };
}

ScriptedAnswer SampleStore::subscriptions(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    QJsonArray items;
    for (const Subscription &s : account(phone).subscriptions)
        items.append(subscriptionJson(s));
    return okJson(items);
}

ScriptedAnswer SampleStore::wallet(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    const Account &owner = account(phone);
    QJsonArray transactions;
    for (const QJsonObject &entry : owner.transactions)
        transactions.append(entry);
    QJsonObject answer{{QStringLiteral("balance"), owner.balance}, {QStringLiteral("transactions"), transactions}};
    // Without limits both keys are missing from the answer, which gives the client a wallet that
    // says nothing of top-up bounds or the club.
    if (owner.walletLimits) {
        answer.insert(QStringLiteral("topup"),
                      QJsonObject{{QStringLiteral("min"), kTopupMin}, {QStringLiteral("max"), kTopupMax}});
        answer.insert(QStringLiteral("club"), QJsonObject{{QStringLiteral("cashbackPercent"), double(kCashbackPercent)},
                                                          {QStringLiteral("referralPercent"), kReferralPercent}});
    }
    return okJson(answer);
}

// Prices the purchase from the catalogue, stores the order and then takes one of three ways:
// completed at once, registered only, or sent to the payment page. The refusals all come before
// the order is stored, so a refused checkout leaves no trace in the history.
ScriptedAnswer SampleStore::checkout(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body || !body->value(QStringLiteral("productId")).isString()
        || !body->value(QStringLiteral("planIndex")).isDouble())
        return badRequest();
    ScriptedAnswer refusal;
    const std::optional<Plan> chosen = planFor(body->value(QStringLiteral("productId")).toString(),
                                               body->value(QStringLiteral("planIndex")).toInteger(), refusal);
    if (!chosen)
        return refusal;
    // Only this exact method pays from the wallet; everything else, a missing method included,
    // follows the gateway path unless the price is 0.
    const bool byWallet = body->value(QStringLiteral("method")).toString() == kWallet;

    Account &owner = account(phone);
    // A balance equal to the price is enough. This is the only guard against a negative balance,
    // since addTransaction debits without looking.
    if (byWallet && chosen->price > owner.balance)
        return ScriptedAnswer::error(402, kShortBalance);

    Order order = pendingOrder(chosen->productId, chosen->name, chosen->price);
    // The plan travels with the order because a gateway payment may be settled much later, and
    // fulfil then needs the length, tier and delivery chosen now.
    order.plan = *chosen;
    Order &placed = addOrder(owner, phone, order);

    // Paid from the wallet, or free: complete at once.
    if (byWallet || chosen->price == 0) {
        // A free product is granted without a zero entry in the ledger or among the payments.
        if (chosen->price > 0) {
            addTransaction(owner, -chosen->price, QStringLiteral("purchase"), QStringLiteral("خرید ") + chosen->name);
            addPayment(owner, chosen->name, chosen->price, kWallet, QStringLiteral("success"), std::nullopt,
                       placed.createdAt);
        }
        markPaid(owner, placed, placed.createdAt);
        return okJson(QJsonObject{{QStringLiteral("activated"), true},
                                  {QStringLiteral("orderId"), placed.id},
                                  {QStringLiteral("delivery"), orNull(chosen->delivery)}});
    }
    // This product's gateway is "not active yet": the order is only registered.
    if (chosen->productId == QLatin1String(kGrok))
        return okJson(QJsonObject{{QStringLiteral("orderId"), placed.id}, {QStringLiteral("amount"), placed.amount}});
    return gatewayAnswer(placed);
}

// Works like checkout, but on a subscription the account already holds, at that subscription's own
// renewPrice. The method must be one of the two known ones here, and is checked before the
// subscription is looked up.
ScriptedAnswer SampleStore::renew(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body || !body->value(QStringLiteral("subscriptionId")).isString())
        return badRequest();
    const QString method = body->value(QStringLiteral("method")).toString();
    if (method != kWallet && method != kGateway)
        return ScriptedAnswer::error(400, kBadMethod);

    Account &owner = account(phone);
    const QString id = body->value(QStringLiteral("subscriptionId")).toString();
    const auto found = std::find_if(owner.subscriptions.begin(), owner.subscriptions.end(),
                                    [&id](const Subscription &s) { return s.id == id; });
    if (found == owner.subscriptions.end())
        return ScriptedAnswer::error(404, kUnknownSubscription);
    // A copy, so the checks and the order use the values from before the renewal even after fulfil
    // has changed the stored subscription.
    const Subscription s = *found;
    // The order of these tests picks the message: not renewable first, then paused, then waiting,
    // and the balance last. An expired subscription passes them when canRenew is set, and can
    // therefore be brought back.
    if (!s.canRenew)
        return ScriptedAnswer::error(409, kCannotRenew);
    if (s.status == u"paused")
        return ScriptedAnswer::error(409, kPausedRenew);
    if (s.status == u"waiting")
        return ScriptedAnswer::error(409, kWaitingRenew);
    if (method == kWallet && s.renewPrice > owner.balance)
        return ScriptedAnswer::error(402, kShortBalance);

    const std::optional<QJsonObject> item = product(s.productId);
    // The user's own title wins, then the catalogue name, then the bare product id, so the invoice
    // has a name even if the product has left the catalogue.
    const QString name = s.title ? *s.title : item ? textOf(*item, "name") : s.productId;
    Order order = pendingOrder(s.productId, QStringLiteral("تمدید ") + name, s.renewPrice);
    order.kind = OrderKind::renewal;
    // fulfil finds the subscription to extend by this id when the order is paid; if it is gone by
    // then, nothing is extended.
    order.subscriptionId = s.id;
    Order &placed = addOrder(owner, phone, order);

    if (method == kWallet || s.renewPrice == 0) {
        if (s.renewPrice > 0) {
            addTransaction(owner, -s.renewPrice, QStringLiteral("renewal"), placed.productName);
            addPayment(owner, placed.productName, s.renewPrice, kWallet, QStringLiteral("success"), std::nullopt,
                       placed.createdAt);
        }
        markPaid(owner, placed, placed.createdAt);
        return okJson(QJsonObject{{QStringLiteral("activated"), true}, {QStringLiteral("orderId"), placed.id}});
    }
    return gatewayAnswer(placed);
}

ScriptedAnswer SampleStore::orders(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    // Presence is asked apart from the value, so an "id" that is present but empty filters
    // everything out and does not return the full list. An unknown id gives an empty array, not an
    // error.
    const bool filtered = request.query.hasQueryItem(QStringLiteral("id"));
    const QString id = request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    QJsonArray items;
    for (const Order &order : account(phone).orders) {
        // A top-up buys nothing, so it is no invoice.
        if (order.kind == OrderKind::topup)
            continue;
        if (!filtered || order.id == id)
            items.append(orderJson(order));
    }
    return okJson(items);
}

ScriptedAnswer SampleStore::reviewedProducts(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    QStringList ids = account(phone).reviews.keys();
    // Gives the answer a fixed order that does not depend on how the reviews are stored.
    ids.sort();
    return okJson(QJsonArray::fromStringList(ids));
}

ScriptedAnswer SampleStore::myReview(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    const QString productId = request.query.queryItemValue(QStringLiteral("productId"), QUrl::FullyDecoded);
    const Account &owner = account(phone);
    const auto found = owner.reviews.constFind(productId);
    // No review is a normal answer here: status 200 with a bare JSON null, which the client must
    // accept in place of an object.
    if (found == owner.reviews.constEnd())
        return ScriptedAnswer::json(200, "null");
    return okJson(QJsonObject{{QStringLiteral("productId"), productId},
                              {QStringLiteral("rating"), found->rating},
                              {QStringLiteral("comment"), found->comment}});
}

// Refuses in a fixed order: a malformed body, then the rating, the length of the comment,
// ownership, and last a second review. A request with several of these troubles gets the first
// one.
ScriptedAnswer SampleStore::submitReview(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body || !body->value(QStringLiteral("productId")).isString()
        || !body->value(QStringLiteral("comment")).isString())
        return badRequest();
    const QJsonValue rating = body->value(QStringLiteral("rating"));
    const double value = rating.toDouble(-1);
    // The cast cuts off a fraction, so 4.5 becomes 4, differs and is refused. A rating sent as the
    // text "4" fails isDouble().
    if (!rating.isDouble() || value != double(qint64(value)) || value < 1 || value > 5)
        return ScriptedAnswer::error(422, kBadRating);
    const QString comment = body->value(QStringLiteral("comment")).toString();
    if (comment.size() > kMaxCommentLength)
        return ScriptedAnswer::error(422, kLongComment);
    const QString productId = body->value(QStringLiteral("productId")).toString();
    Account &owner = account(phone);
    if (!owns(owner, productId))
        return ScriptedAnswer::error(403, kNotOwner);
    // A review can be given once and not edited. Without this test the insert below would
    // overwrite the earlier one.
    if (owner.reviews.contains(productId))
        return ScriptedAnswer::error(409, kAlreadyReviewed);
    owner.reviews.insert(productId, Review{qint64(value), comment});
    return okJson(QJsonObject{{QStringLiteral("ok"), true}});
}

// The payment page a person or a test opens in a browser. It takes its account from the order id
// alone. With an action in the path it settles the order first and then shows the page, so the
// status on it is already the new one.
ScriptedAnswer SampleStore::gateway(const RecordedRequest &request)
{
    const QString title = QStringLiteral("درگاه پرداخت آزمایشی");
    // "/gateway/ID" shows the order; "/gateway/ID/ACTION" settles it.
    const QStringList parts = request.path.mid(QStringLiteral("/gateway/").size()).split(u'/');
    const QString orderId = parts.value(0);
    const QString phone = m_orderPhones.value(orderId);
    if (phone.isEmpty() || parts.size() > 2)
        return htmlPage(404, title, QStringLiteral("<p>این سفارش پیدا نشد.</p>"));
    Account &owner = account(phone);
    const auto found = std::find_if(owner.orders.begin(), owner.orders.end(),
                                    [&orderId](const Order &o) { return o.id == orderId; });
    if (found == owner.orders.end())
        return htmlPage(404, title, QStringLiteral("<p>این سفارش پیدا نشد.</p>"));
    // Stays good across settle, which adds to the ledger, payments and subscriptions but not to
    // the list of orders.
    Order &order = *found;

    static const QHash<QString, QString> kOutcomes{
        {QStringLiteral("pay"), kPaid},
        {QStringLiteral("fail"), kFailed},
        {QStringLiteral("cancel"), kCanceled},
        {QStringLiteral("refund"), kRefunded},
    };
    QString notice;
    if (parts.size() == 2) {
        // An unknown action has no entry and gives an empty outcome, so the order is not touched
        // and stays payable.
        const QString outcome = kOutcomes.value(parts.at(1));
        if (outcome.isEmpty())
            return htmlPage(404, title, QStringLiteral("<p>این کار شناخته نیست.</p>"));
        // Tested here too, although settle guards itself, so that a reload of the page says the
        // order is already closed and does not claim success again.
        if (order.status == kPending) {
            settle(phone, order, outcome);
            notice = QStringLiteral("<p><strong>انجام شد.</strong> به اپ برگردید؛ نتیجه چند لحظه بعد آنجا دیده "
                                    "می\u200cشود.</p>");
        } else {
            notice = QStringLiteral("<p><strong>این سفارش پیش\u200cتر بسته شده است.</strong></p>");
        }
    }

    QString body = notice
                 + QStringLiteral("<p>سفارش <code>%1</code>: %2، %3</p><p>وضعیت: <code>%4</code></p>")
                       .arg(order.id.toHtmlEscaped(), order.productName.toHtmlEscaped(), persianAmount(order.amount),
                            order.status.toHtmlEscaped());
    // The four links are offered only while they can still have an effect.
    if (order.status == kPending) {
        const QString base = QStringLiteral("/gateway/") + order.id.toHtmlEscaped();
        body += QStringLiteral("<p>نتیجهٔ پرداخت را انتخاب کنید:</p><p>"
                               "<a href=\"%1/pay\">pay</a> پرداخت موفق<br>"
                               "<a href=\"%1/fail\">fail</a> پرداخت ناموفق<br>"
                               "<a href=\"%1/cancel\">cancel</a> انصراف کاربر<br>"
                               "<a href=\"%1/refund\">refund</a> پرداخت و بازگشت مبلغ به کیف پول</p>")
                    .arg(base);
    }
    return htmlPage(200, title, body);
}

// Fills the main test account with one example of each state the client has to show. Orders,
// payments, ledger and subscriptions are written separately and do not cause one another: a seeded
// paid order creates no subscription.
void SampleStore::seedStoreAccount()
{
    Account &store = account(QLatin1String(kStorePhone));
    const QDateTime now = m_startedAt;

    // The ledger, oldest first, so each balance after follows from the one before.
    const auto seedEntry = [&store, this, &now](qint64 amount, const char *kind, const QString &entryTitle,
                                                const std::optional<QString> &note, int daysAgo) {
        addTransaction(store, amount, QLatin1String(kind), entryTitle, note);
        store.transactions.first().insert(QStringLiteral("createdAt"), isoUtc(now.addDays(-daysAgo)));
    };
    seedEntry(301500, "topup", QStringLiteral("شارژ کیف پول"), std::nullopt, 30);
    seedEntry(-1000, "cashback", QStringLiteral("اصلاح بازگشت وجه"), QStringLiteral("  برگشت خرید لغوشده  "), 20);
    seedEntry(2000000, "topup", QStringLiteral("شارژ کیف پول"), std::nullopt, 10);
    seedEntry(-890000, "purchase", QStringLiteral("خرید ChatGPT Plus"), std::nullopt, 3);
    seedEntry(44500, "cashback", QStringLiteral("بازگشت وجه خرید"), QStringLiteral("۵٪ از خرید ChatGPT Plus"), 3);
    seedEntry(45000, "referral", QStringLiteral("پاداش معرفی"),
              QStringLiteral("۲٫۵٪ از خرید یکی از معرفی\u200cشده\u200cهای شما"), 1);
    // The entries run 301500, 300500, 2300500, 1410500, 1455000 and end at 1500000. A changed or
    // added entry has to keep the sum equal to the constant that tests read.
    Q_ASSERT(store.balance == kStoreBalance);

    // Returns a reference to the subscription just added. The next call may move the list, so each
    // one is finished before another is started. The renewal price is that of the product, which a
    // tier with a different price has to override.
    const auto subscription = [this, &store](const QString &id, const char *productId) -> Subscription & {
        Subscription s;
        s.id = id;
        s.productId = QLatin1String(productId);
        const std::optional<QJsonObject> item = product(s.productId);
        s.renewPrice = item ? item->value(QStringLiteral("price")).toInteger() : 0;
        store.subscriptions.append(s);
        return store.subscriptions.last();
    };
    const auto active = [&now](Subscription &s, int days) {
        s.isActive = true;
        s.status = QStringLiteral("active");
        s.expiresAt = now.addDays(days);
    };

    // Active, with a title of its own and a workspace without a pinned address.
    Subscription &work = subscription(QStringLiteral("s-101"), kChatGpt);
    active(work, 24);
    work.planName = QStringLiteral("یک ماهه");
    work.title = QStringLiteral("ChatGPT کاری");
    QJsonObject plainWorkspace = workspaceFor(work.id, QStringLiteral("chatgpt"));
    // Gives the client a workspace it has to open by its general address and choice cookie alone.
    plainWorkspace.remove(QStringLiteral("pinnedUrl"));
    work.workspace = plainWorkspace;

    // Ending soon; the same product and package as the one above.
    Subscription &second = subscription(QStringLiteral("s-102"), kChatGpt);
    active(second, 2);
    second.planName = QStringLiteral("یک ماهه");
    second.workspace = workspaceFor(second.id, QStringLiteral("chatgpt"));

    // Ending soon and not renewable.
    Subscription &pro = subscription(QStringLiteral("s-103"), kClaude);
    active(pro, 3);
    pro.planId = QLatin1String(kClaudePro);
    pro.planName = QStringLiteral("Pro");
    // renew answers 409 for this one although it is active and about to end.
    pro.canRenew = false;
    pro.workspace = workspaceFor(pro.id, QStringLiteral("claude"));

    // An organisation's account the organisation has not renewed; no workspace.
    Subscription &team = subscription(QStringLiteral("s-104"), kChatGpt);
    active(team, 11);
    // Set after active(), so isActive stays true and only the status differs. renew looks at the
    // status and refuses, while owns still counts the product as held.
    team.status = QStringLiteral("paused");
    team.orgName = QStringLiteral("شرکت آروین");
    team.planName = QStringLiteral("سازمانی");

    // A preorder waiting for delivery.
    Subscription &max = subscription(QStringLiteral("s-105"), kClaude);
    max.status = QStringLiteral("waiting");
    max.preorder = true;
    max.planId = QLatin1String(kClaudeMax);
    max.planName = QStringLiteral("Max");
    max.days = 30;
    // The helper filled in the price of the product, 950000, but this tier costs 4200000.
    max.renewPrice = 4200000;

    // Waiting in the queue without a plan id: the client takes the default tier.
    Subscription &queued = subscription(QStringLiteral("s-106"), kClaude);
    queued.status = QStringLiteral("waiting");
    queued.days = 30;

    // Expired five days ago.
    Subscription &expired = subscription(QStringLiteral("s-107"), kMidjourney);
    expired.status = QStringLiteral("expired");
    expired.expiresAt = now.addDays(-5);
    expired.workspace = workspaceFor(expired.id, QStringLiteral("midjourney"));

    // A feature without an end date.
    Subscription &backup = subscription(QStringLiteral("s-108"), kChatBackup);
    backup.isActive = true;
    backup.status = QStringLiteral("active");
    // There is no expiresAt, so this number is reported as daysRemaining as it stands and does not
    // go down. A renewal adds renewDays to it, giving 10364.
    backup.days = 9999;
    backup.renewDays = 365;

    // Orders, oldest first; each is listed newest first.
    const auto order = [this, &store, &now](const char *productId, const QString &name, qint64 amount,
                                            const QString &status, int daysAgo,
                                            const std::optional<QString> &delivery = std::nullopt) -> Order & {
        Order o = pendingOrder(QLatin1String(productId), name, amount);
        o.status = status;
        o.createdAt = now.addDays(-daysAgo);
        if (status == kPaid || status == kRefunded)
            o.paidAt = o.createdAt.addSecs(90);
        o.delivery = delivery;
        return addOrder(store, QLatin1String(kStorePhone), o);
    };
    order(kChatGpt, QStringLiteral("ChatGPT Plus"), 890000, kPaid, 40);
    order(kChatGpt, QStringLiteral("ChatGPT Plus"), 890000, kPaid, 25, QStringLiteral("gift"));
    order(kMidjourney, QStringLiteral("Midjourney"), 1350000, kCanceled, 20);
    order(kPerplexity, QStringLiteral("Perplexity Pro"), 450000, kFailed, 15);
    order(kMidjourney, QStringLiteral("Midjourney"), 1350000, kRefunded, 12);
    order(kClaude, QStringLiteral("Claude Pro"), 950000, kPaid, 8, QStringLiteral("queued"));
    order(kClaude, QStringLiteral("Claude Max"), 4200000, kPaid, 6, QStringLiteral("preorder"));
    // Still open: its payment page can settle it.
    Order &open = order(kChatGpt, QStringLiteral("ChatGPT Plus"), 2490000, kPending, 1);
    ScriptedAnswer unused;
    // Index 1 is the 90-day package, whose price of 2490000 matches the amount of the order. The
    // plan is needed because settling the order as paid hands it to fulfil. If the catalogue
    // refused it, value() would throw.
    open.plan = planFor(QLatin1String(kChatGpt), 1, unused).value();

    // The account holds this product, so a new review of it passes the ownership test and is
    // refused as a duplicate.
    store.reviews.insert(QLatin1String(kClaude), Review{4, QStringLiteral("برای برنامه\u200cنویسی عالی است.")});

    // Payments, oldest first: every method and status, and the odd shapes a
    // panel sends (no method or status, no product name, a blank or padded ref).
    const auto payment = [this, &store, &now](QJsonObject entry, int daysAgo) {
        entry.insert(QStringLiteral("id"), nextId("pay-"));
        entry.insert(QStringLiteral("createdAt"), isoUtc(now.addDays(-daysAgo)));
        store.payments.prepend(entry);
    };
    payment({{QStringLiteral("productName"), QStringLiteral("ChatGPT Plus")}, {QStringLiteral("amount"), 890000},
             {QStringLiteral("method"), kGateway}, {QStringLiteral("status"), QStringLiteral("success")},
             {QStringLiteral("ref"), QStringLiteral("  73920418  ")}},
            40);
    payment({{QStringLiteral("productName"), QStringLiteral("Perplexity Pro")}, {QStringLiteral("amount"), 450000},
             {QStringLiteral("method"), kGateway}, {QStringLiteral("status"), kFailed},
             {QStringLiteral("ref"), QStringLiteral("   ")}},
            15);
    payment({{QStringLiteral("productName"), QStringLiteral("Midjourney")}, {QStringLiteral("amount"), 1350000},
             {QStringLiteral("method"), QStringLiteral("card")}, {QStringLiteral("status"), kRefunded},
             {QStringLiteral("ref"), QStringLiteral("RF-55120")}},
            12);
    payment({{QStringLiteral("productName"), QStringLiteral("واریز دستی پشتیبانی")}, {QStringLiteral("amount"), 301500},
             {QStringLiteral("method"), QStringLiteral("manual")}, {QStringLiteral("status"), QStringLiteral("success")}},
            30);
    payment({{QStringLiteral("productName"), QStringLiteral("Claude Pro")}, {QStringLiteral("amount"), 950000},
             {QStringLiteral("ref"), QStringLiteral("GW700001845")}},
            8);
    payment({{QStringLiteral("amount"), 890000}, {QStringLiteral("method"), kWallet},
             {QStringLiteral("status"), QStringLiteral("success")}, {QStringLiteral("ref"), QJsonValue::Null}},
            3);
    // Needed because the entries above are not strictly in date order: the one from 30 days ago
    // comes after those from 15 and 12. The result is newest first, comparing the createdAt texts;
    // entries of the same time would keep their places.
    std::stable_sort(store.payments.begin(), store.payments.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("createdAt")).toString() > b.value(QStringLiteral("createdAt")).toString();
    });
}

// The second account differs from the store's in two ways tests can use: its wallet has no limits,
// and it already holds an active subscription, so a gift of the same product can extend it.
void SampleStore::seedReceiverAccount()
{
    Account &receiver = account(QLatin1String(kGiftReceiverPhone));
    // wallet() then leaves out "topup" and "club", and topUp accepts any whole amount from 1 up.
    receiver.walletLimits = false;
    Subscription s;
    s.id = nextId("s-");
    s.productId = QLatin1String(kChatGpt);
    s.planName = QStringLiteral("یک ماهه");
    s.isActive = true;
    s.status = QStringLiteral("active");
    s.expiresAt = m_startedAt.addDays(12);
    s.renewPrice = 890000;
    s.workspace = workspaceFor(s.id, QStringLiteral("chatgpt"));
    receiver.subscriptions.append(s);
    addTransaction(receiver, 120000, QStringLiteral("topup"), QStringLiteral("شارژ کیف پول"));
}

// An account whose subscriptions differ in how their service is opened and how their heartbeat
// answers. The ids are fixed texts, so tests can name them without depending on the counter.
void SampleStore::seedWorkspaceAccount()
{
    Account &holder = account(QLatin1String(kWorkspacePhone));
    // Adds an active subscription with 20 days left. By default the pinned address is removed, so
    // binding by cookie is the usual case. As in the store's seed, the reference is used up before
    // the next call.
    const auto subscription = [this, &holder](const QString &id, const char *productId,
                                              bool pinned = false) -> Subscription & {
        Subscription s;
        s.id = id;
        s.productId = QLatin1String(productId);
        const QJsonObject item = product(s.productId).value_or(QJsonObject{});
        s.renewPrice = item.value(QStringLiteral("price")).toInteger();
        s.isActive = true;
        s.status = QStringLiteral("active");
        s.expiresAt = m_startedAt.addDays(20);
        QJsonObject workspace = workspaceFor(s.id, textOf(item, "slug"));
        if (!pinned)
            workspace.remove(QStringLiteral("pinnedUrl"));
        s.workspace = workspace;
        holder.subscriptions.append(s);
        return holder.subscriptions.last();
    };
    // Replaces the cookie name made from the subscription id with a shared one. The workspace is a
    // value inside the subscription, so it is taken out, changed and written back.
    const auto shareChoice = [](Subscription &s) {
        QJsonObject workspace = s.workspace.toObject();
        workspace.insert(QStringLiteral("choiceCookie"), QLatin1String(kSharedChoiceCookie));
        s.workspace = workspace;
    };

    // Two accounts of one service behind one choice cookie: opening the
    // second in a tab replaces the first.
    Subscription &personal = subscription(QStringLiteral("s-501"), kChatGpt);
    personal.title = QStringLiteral("ChatGPT شخصی");
    shareChoice(personal);
    Subscription &family = subscription(QStringLiteral("s-502"), kChatGpt);
    family.title = QStringLiteral("ChatGPT خانوادگی");
    shareChoice(family);
    // Bound by its pinned address; its heartbeat leaves "isActive" out.
    Subscription &pinned = subscription(QStringLiteral("s-503"), kChatGpt, true);
    pinned.title = QStringLiteral("ChatGPT تیمی");
    pinned.heartbeat = Heartbeat::withoutIsActive;
    subscription(QStringLiteral("s-504"), kClaude).planName = QStringLiteral("Pro");
    subscription(QStringLiteral("s-505"), kMidjourney);
    subscription(QStringLiteral("s-506"), kPerplexity);
    // Its heartbeat answers 401, which ends the session.
    subscription(QStringLiteral("s-507"), kDeepSeek).heartbeat = Heartbeat::unauthorized;

    // Not offered by the picker: expired, and a feature.
    Subscription &expired = subscription(QStringLiteral("s-508"), kChatGpt);
    expired.isActive = false;
    expired.status = QStringLiteral("expired");
    expired.expiresAt = m_startedAt.addDays(-3);
    Subscription &backup = subscription(QStringLiteral("s-509"), kChatBackup);
    // The helper gave it an end date; without clearing it, days would be ignored and 20 would be
    // reported.
    backup.expiresAt.reset();
    backup.days = 9999;
    backup.renewDays = 365;
}

} // namespace testsupport

namespace testsupport {

namespace {

// Ties the plan id the gift client sends to the two arguments of planFor. It holds no price or
// length, so those come from the catalogue and cannot drift from what checkout charges.
struct GiftPlanEntry
{
    const char *id;
    const char *productOrTierId;
    int planIndex;
};

// What can be given: a package or a tier of the catalogue each.
constexpr GiftPlanEntry kGiftPlans[] = {
    {"gp-chatgpt-30", SampleStore::kChatGpt, 0},
    {"gp-chatgpt-90", SampleStore::kChatGpt, 1},
    {"gp-claude-pro", SampleStore::kClaudePro, 0},
    {"gp-claude-max", SampleStore::kClaudeMax, 0},
    {"gp-perplexity", SampleStore::kPerplexity, 0},
};

// Returns a pointer into the constant table, which nobody frees, or null for an id that cannot be
// given.
const GiftPlanEntry *giftPlanEntry(const QString &id)
{
    for (const GiftPlanEntry &entry : kGiftPlans) {
        if (id == QLatin1String(entry.id))
            return &entry;
    }
    return nullptr;
}

// The number as the server keeps it: Persian and Arabic-Indic digits made
// ASCII, spaces and dashes dropped, "+98" read as "0".
QString normalisedPhone(const QString &typed)
{
    QString phone;
    for (const QChar c : typed) {
        const char16_t u = c.unicode();
        if (u >= u'۰' && u <= u'۹')
            phone += QChar(u'0' + (u - u'۰'));
        else if (u >= u'٠' && u <= u'٩')
            phone += QChar(u'0' + (u - u'٠'));
        else if (!c.isSpace() && c != u'-')
            phone += c;
    }
    // Done after the loop, so the prefix is recognised even when typed with Persian digits or
    // broken by spaces. "+98 912" has become "+98912" by now and turns into "0912".
    if (phone.startsWith(QStringLiteral("+98")))
        phone = u'0' + phone.mid(3);
    return phone;
}

// Expects a number already normalised: exactly eleven ASCII digits starting with 09. The same
// number in Persian digits would fail.
bool isMobileNumber(const QString &phone)
{
    static const QRegularExpression pattern(QStringLiteral("^09[0-9]{9}$"));
    return pattern.match(phone).hasMatch();
}

QJsonValue orNullTime(const std::optional<QDateTime> &time)
{
    return time ? QJsonValue(isoUtc(*time)) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Counts only gifts that can be claimed now. One still unpaid at the gateway has the status
// "awaiting" and is left out, as it is from the receiver's list.
int SampleStore::waitingGifts(const QString &phone) const
{
    return int(std::count_if(m_gifts.begin(), m_gifts.end(), [&phone](const Gift &gift) {
        return gift.receiverPhone == phone && gift.status == u"sent";
    }));
}

// Returns a pointer into the gift list, or null. Adding a gift may move the list, so the pointer
// must not be kept across that.
SampleStore::Gift *SampleStore::findGift(const QString &id)
{
    for (Gift &gift : m_gifts) {
        if (gift.id == id)
            return &gift;
    }
    return nullptr;
}

QJsonArray SampleStore::giftPlans() const
{
    QJsonArray plans;
    for (const GiftPlanEntry &entry : kGiftPlans) {
        ScriptedAnswer unused;
        const std::optional<Plan> chosen = planFor(QLatin1String(entry.productOrTierId), entry.planIndex, unused);
        const std::optional<QJsonObject> item = chosen ? product(chosen->productId) : std::nullopt;
        // An entry the catalogue refuses, for instance once its product is marked as coming soon,
        // drops out of the offer without failing the whole answer.
        if (!chosen || !item)
            continue;
        QString name = chosen->name;
        // A tier's name already contains its title, as in "Claude Pro", so only the packages of a
        // product get their label added to tell 30 from 90 days.
        if (!chosen->tierId && chosen->planName)
            name += QStringLiteral(" · ") + *chosen->planName;
        plans.append(QJsonObject{{QStringLiteral("id"), QLatin1String(entry.id)},
                                 {QStringLiteral("productName"), name},
                                 {QStringLiteral("type"), textOf(*item, "slug")},
                                 {QStringLiteral("icon"), item->value(QStringLiteral("iconSvg"))},
                                 {QStringLiteral("price"), chosen->price},
                                 {QStringLiteral("durationDays"), chosen->days},
                                 {QStringLiteral("preorder"), chosen->preorder}});
    }
    return plans;
}

// The same gift for either side. "phone" is what the giver typed, spaces and Persian digits
// included, and the normalised number is not sent.
QJsonObject SampleStore::giftJson(const Gift &gift, bool forReceiver) const
{
    const std::optional<QJsonObject> item = product(gift.productId);
    QJsonObject json{{QStringLiteral("id"), gift.id},
                     {QStringLiteral("productName"), gift.productName},
                     {QStringLiteral("type"), gift.type},
                     {QStringLiteral("icon"), item ? item->value(QStringLiteral("iconSvg")) : QJsonValue()},
                     {QStringLiteral("durationDays"), gift.durationDays},
                     {QStringLiteral("amount"), gift.amount},
                     {QStringLiteral("phone"), gift.phone},
                     {QStringLiteral("fromName"), gift.fromName},
                     {QStringLiteral("message"), gift.message},
                     {QStringLiteral("status"), gift.status},
                     {QStringLiteral("closeReason"), orNull(gift.closeReason)},
                     {QStringLiteral("sentAt"), orNullTime(gift.sentAt)},
                     {QStringLiteral("claimBy"), orNullTime(gift.claimBy)},
                     {QStringLiteral("claimedAt"), orNullTime(gift.claimedAt)}};
    if (forReceiver) {
        const Account receiver = m_accounts.value(gift.receiverPhone);
        // The same test claimGift makes for the "extend" mode, so the client offers an extension
        // only where the claim would find a subscription to extend.
        const bool canExtend = std::any_of(receiver.subscriptions.begin(), receiver.subscriptions.end(),
                                           [&gift](const Subscription &s) {
                                               return s.productId == gift.productId && s.isActive;
                                           });
        json.insert(QStringLiteral("canExtend"), canExtend);
    }
    return json;
}

// One answer for the whole gift page: the balance to pay with, the name to sign with, what can be
// given, and both histories. An account that gave a gift and received another sees one in each
// list.
ScriptedAnswer SampleStore::gifts(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    QJsonArray received;
    QJsonArray sent;
    // Newest first, as a history reads.
    for (auto it = m_gifts.crbegin(); it != m_gifts.crend(); ++it) {
        if (it->status == u"awaiting")
            continue;
        if (it->receiverPhone == phone)
            received.append(giftJson(*it, true));
        if (it->fromPhone == phone)
            sent.append(giftJson(*it, false));
    }
    return okJson(QJsonObject{{QStringLiteral("wallet"), account(phone).balance},
                              {QStringLiteral("myName"), m_nameOf ? m_nameOf(phone) : QString()},
                              {QStringLiteral("plans"), giftPlans()},
                              {QStringLiteral("received"), received},
                              {QStringLiteral("sent"), sent}});
}

// One route for three actions, told apart by "action" in the body. The session and the body are
// checked here, so the methods below get a known phone and an object.
ScriptedAnswer SampleStore::giftAction(const RecordedRequest &request)
{
    const QString phone = m_phoneOf(request);
    if (phone.isEmpty())
        return invalidSession();
    const std::optional<QJsonObject> body = requestBodyObject(request);
    if (!body)
        return badRequest();
    const QString action = body->value(QStringLiteral("action")).toString();
    if (action == u"buy")
        return buyGift(phone, *body);
    if (action == u"cancel")
        return cancelGift(phone, *body);
    if (action == u"claim")
        return claimGift(phone, *body);
    return badRequest();
}

// A gift paid from the wallet is sent at once; one paid through the gateway is stored as
// "awaiting" beside a pending order. As in checkout, all refusals come before anything is stored
// or debited.
ScriptedAnswer SampleStore::buyGift(const QString &phone, const QJsonObject &body)
{
    const GiftPlanEntry *entry = giftPlanEntry(body.value(QStringLiteral("planId")).toString());
    if (!entry)
        return ScriptedAnswer::error(404, QStringLiteral("این پلن برای هدیه در دسترس نیست."));
    ScriptedAnswer refusal;
    const std::optional<Plan> chosen = planFor(QLatin1String(entry->productOrTierId), entry->planIndex, refusal);
    if (!chosen)
        return refusal;
    const QJsonValue price = body.value(QStringLiteral("price"));
    // The client repeats the price it showed, and a difference is refused, so nobody pays an
    // amount they have not seen. The catalogue's price is the one charged in any case.
    if (!price.isDouble() || price.toInteger() != chosen->price)
        return ScriptedAnswer::error(409, QStringLiteral("قیمت این پلن تغییر کرده است. صفحه را تازه کنید."));
    const QString receiver = normalisedPhone(body.value(QStringLiteral("phone")).toString());
    if (!isMobileNumber(receiver))
        return ScriptedAnswer::error(422, QStringLiteral("شمارهٔ موبایل گیرنده معتبر نیست."));
    // Compares the normalised number, so a giver who types their own number with spaces or Persian
    // digits is still recognised.
    if (receiver == phone)
        return ScriptedAnswer::error(422, QStringLiteral("نمی\u200cتوانید به شمارهٔ خودتان هدیه بدهید."));
    const QString method = body.value(QStringLiteral("method")).toString();
    if (method != kWallet && method != kGateway)
        return ScriptedAnswer::error(400, kBadMethod);
    Account &giver = account(phone);
    if (method == kWallet && chosen->price > giver.balance)
        return ScriptedAnswer::error(402, kShortBalance);

    const std::optional<QJsonObject> item = product(chosen->productId);
    Gift gift;
    gift.id = nextId("g-");
    gift.productId = chosen->productId;
    gift.productName = chosen->name;
    gift.type = item ? textOf(*item, "slug") : QString();
    gift.durationDays = chosen->days;
    gift.amount = chosen->price;
    gift.fromPhone = phone;
    // Both forms are kept: the typed one for display, the normalised one for finding the
    // receiver's gifts.
    gift.phone = body.value(QStringLiteral("phone")).toString();
    gift.receiverPhone = receiver;
    gift.fromName = body.value(QStringLiteral("fromName")).toString().trimmed();
    gift.message = body.value(QStringLiteral("message")).toString().trimmed();
    const QString giftName = QStringLiteral("هدیهٔ ") + chosen->name;

    if (method == kWallet) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        gift.status = QStringLiteral("sent");
        gift.sentAt = now;
        gift.claimBy = now.addDays(7);
        m_gifts.append(gift);
        addTransaction(giver, -chosen->price, QStringLiteral("gift"), giftName, QStringLiteral("برای ") + gift.phone);
        addPayment(giver, giftName, chosen->price, kWallet, QStringLiteral("success"), std::nullopt, now);
        return okJson(QJsonObject{{QStringLiteral("giftId"), gift.id}});
    }
    // Through the gateway the gift exists for nobody until it is paid.
    gift.status = QStringLiteral("awaiting");
    // Stored before payment because settle looks the gift up by the order's giftId to mark it
    // sent. The status set above keeps it hidden until then.
    m_gifts.append(gift);
    Order order = pendingOrder(chosen->productId, giftName, chosen->price);
    order.kind = OrderKind::gift;
    order.giftId = gift.id;
    const Order &placed = addOrder(giver, phone, order);
    return okJson(QJsonObject{{QStringLiteral("giftId"), gift.id},
                              {QStringLiteral("paymentUrl"), paymentUrl(placed.id).toString()}});
}

// Takes back a gift nobody has claimed and returns its price to the giver's wallet, also when it
// was paid through the gateway.
ScriptedAnswer SampleStore::cancelGift(const QString &phone, const QJsonObject &body)
{
    Gift *gift = findGift(body.value(QStringLiteral("giftId")).toString());
    // A gift of somebody else or one not yet paid gets the same 404 as an unknown id, so the
    // answer does not tell that it exists.
    if (!gift || gift->fromPhone != phone || gift->status == u"awaiting")
        return ScriptedAnswer::error(404, QStringLiteral("هدیه پیدا نشد."));
    if (gift->status != u"sent")
        return ScriptedAnswer::error(409, QStringLiteral("این هدیه دیگر لغوشدنی نیست."));
    // Leaving "sent" is what makes a second cancel, or a later claim, end in 409, so the price is
    // returned once.
    gift->status = QStringLiteral("canceled");
    gift->closeReason = QStringLiteral("canceled");
    addTransaction(account(phone), gift->amount, QStringLiteral("refund"),
                   QStringLiteral("بازگشت مبلغ هدیهٔ ") + gift->productName, QStringLiteral("هدیهٔ لغوشده"));
    return okJson(QJsonObject{{QStringLiteral("ok"), true}});
}

// Turns a gift into time on a subscription, either one already held or a new one. The gift becomes
// "claimed" only at the end, so a refused extension leaves it waiting and it can still be claimed
// the other way.
ScriptedAnswer SampleStore::claimGift(const QString &phone, const QJsonObject &body)
{
    Gift *gift = findGift(body.value(QStringLiteral("giftId")).toString());
    if (!gift || gift->receiverPhone != phone || gift->status == u"awaiting")
        return ScriptedAnswer::error(404, QStringLiteral("هدیه پیدا نشد."));
    if (gift->status != u"sent")
        return ScriptedAnswer::error(409, QStringLiteral("این هدیه پیش\u200cتر فعال یا بسته شده است."));
    Account &receiver = account(phone);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString state;
    if (body.value(QStringLiteral("mode")).toString() == u"extend") {
        // Takes the first active subscription of the product in list order. For the store
        // account's waiting ChatGPT gift that is s-101, whose 24 days left become 54.
        const auto held = std::find_if(receiver.subscriptions.begin(), receiver.subscriptions.end(),
                                       [gift](const Subscription &s) {
                                           return s.productId == gift->productId && s.isActive;
                                       });
        if (held == receiver.subscriptions.end())
            return ScriptedAnswer::error(409, QStringLiteral("اشتراک فعالی از این سرویس ندارید."));
        // Follows the same rule as a renewal in fulfil: add to the later of now and the end date,
        // or to the count of days where there is no end date.
        if (held->expiresAt)
            held->expiresAt = std::max(now, *held->expiresAt).addDays(gift->durationDays);
        else
            held->days += gift->durationDays;
        state = QStringLiteral("extended");
    } else {
        const GiftPlanEntry *entry = nullptr;
        for (const GiftPlanEntry &e : kGiftPlans) {
            ScriptedAnswer unused;
            const std::optional<Plan> p = planFor(QLatin1String(e.productOrTierId), e.planIndex, unused);
            // A gift does not record which plan it was, so it is found again by product, length
            // and price. For Claude at 30 days the price tells the tiers apart: 950000 is Pro,
            // 4200000 is Max. If two gift plans ever agreed in all three, the first would be
            // taken.
            if (p && p->productId == gift->productId && p->days == gift->durationDays && p->price == gift->amount) {
                entry = &e;
                break;
            }
        }
        ScriptedAnswer unused;
        Order claimed;
        claimed.kind = OrderKind::purchase;
        // Brings back the tier, plan name, price and delivery. Without a match, only the product
        // and length set below are known, so the subscription starts at once.
        if (entry)
            claimed.plan = planFor(QLatin1String(entry->productOrTierId), entry->planIndex, unused).value();
        claimed.plan.productId = gift->productId;
        claimed.plan.days = gift->durationDays;
        // Called directly and not through markPaid: the order is only a carrier for the plan and
        // is not stored, so a claimed gift does not appear among the receiver's invoices.
        fulfil(receiver, claimed);
        // Tells the client what to expect next: "queued" or "preorder" for a subscription that
        // waits, "active" for one that runs already.
        state = claimed.plan.delivery.value_or(QStringLiteral("active"));
    }
    gift->status = QStringLiteral("claimed");
    gift->claimedAt = now;
    return okJson(QJsonObject{{QStringLiteral("state"), state}});
}

void SampleStore::seedGifts()
{
    const QDateTime now = m_startedAt;
    const QString store = QLatin1String(kStorePhone);
    // Builds a gift from the catalogue as buyGift would, but with a status and dates in the past,
    // and without a payment or a debit. The returned reference is good until the next gift is
    // added, so the extra field is set in the same statement.
    const auto seed = [this, &now](const char *productId, const QString &from, const QString &to,
                                   const QString &fromName, const QString &message, const QString &status,
                                   int sentDaysAgo) -> Gift & {
        ScriptedAnswer unused;
        const Plan chosen = planFor(QLatin1String(productId), 0, unused).value();
        Gift gift;
        gift.id = nextId("g-");
        gift.productId = chosen.productId;
        gift.productName = chosen.name;
        const std::optional<QJsonObject> item = product(chosen.productId);
        gift.type = item ? textOf(*item, "slug") : QString();
        gift.durationDays = chosen.days;
        gift.amount = chosen.price;
        gift.fromPhone = from;
        gift.phone = to;
        gift.receiverPhone = normalisedPhone(to);
        gift.fromName = fromName;
        gift.message = message;
        gift.status = status;
        gift.sentAt = now.addDays(-sentDaysAgo);
        // Seven days after sending, as for a bought gift, so one sent 20 days ago had its last day
        // 13 days ago.
        gift.claimBy = gift.sentAt->addDays(7);
        m_gifts.append(gift);
        return m_gifts.last();
    };
    // Received by the store account: one waiting (its inbox's one gift), one claimed, one that expired.
    seed(kPerplexity, QStringLiteral("09351112233"), store, QStringLiteral("مریم"), QString(), QStringLiteral("canceled"),
         20)
        .closeReason = QStringLiteral("expired");
    seed(kClaudePro, QStringLiteral("09351112233"), store, QStringLiteral("مریم"),
         QStringLiteral("برای پروژه\u200cهایت!"), QStringLiteral("claimed"), 9)
        .claimedAt = now.addDays(-8);
    // The only seeded gift the store account can claim. It already holds this product, so both
    // extending and starting a new subscription are possible. The spaces around the message stay,
    // since only buyGift trims them.
    seed(kChatGpt, QStringLiteral("09124445566"), store, QStringLiteral("امیر"),
         QStringLiteral("  تولدت مبارک! یک ماه ChatGPT مهمان من باش.  "), QStringLiteral("sent"), 1);
    // Sent by it: waiting (cancellable), claimed, expired and cancelled.
    seed(kChatGpt, store, QStringLiteral("0912 444 5566"), QStringLiteral("سارا"), QString(), QStringLiteral("claimed"),
         14)
        .claimedAt = now.addDays(-13);
    seed(kPerplexity, store, QStringLiteral("09351112233"), QStringLiteral("سارا"), QString(),
         QStringLiteral("canceled"), 12)
        .closeReason = QStringLiteral("expired");
    seed(kChatGpt, store, QStringLiteral("09127778899"), QStringLiteral("سارا"), QStringLiteral("با عشق"),
         QStringLiteral("canceled"), 6)
        .closeReason = QStringLiteral("canceled");
    // The number is typed in Persian digits: the giver sees it that way, while the receiver is
    // matched by the normalised form. It is the one sent gift that can still be cancelled.
    seed(kPerplexity, store, QStringLiteral("۰۹۳۵۱۱۱۲۲۳۳"), QStringLiteral("سارا"), QStringLiteral("برای جست\u200cوجوهایت"),
         QStringLiteral("sent"), 2);
}

} // namespace testsupport
