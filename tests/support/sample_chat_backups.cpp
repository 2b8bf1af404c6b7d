/*
 * Serves three read-only chat-backup routes from a fixed table: whether the account holds the
 * product, the saved conversations of one subscription, and one conversation in full. Each handler
 * first turns the request into a phone through phoneOf and answers 401 when there is none, then
 * lets entitled() decide whether the table is consulted. The table never changes, so the answers
 * depend only on the request and its session.
 */
#include "tests/support/sample_chat_backups.h"

#include "tests/support/panel_json.h"
#include "tests/support/sample_store.h"
#include "tests/support/test_panel_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace testsupport {

namespace {

// A message as stored in the table. The role is a plain pointer so that its absence can be told
// from an empty role.
struct SampleMessage
{
    const char *role; // nullptr: no "role" key
    QString text;
};

// withMessages is separate from the list because a missing "messages" key and an empty array are
// different answers.
struct SampleConversation
{
    const char *subscriptionId;
    const char *id;
    QString title; // empty: no "title" key
    bool withMessages = true; // false: no "messages" key, and no count in the list
    QList<SampleMessage> messages;
};

const QString kPrefix = QStringLiteral("/chat-backup/");

// Built on first use and shared by the handlers. The order here is the order in the list answer.
const QList<SampleConversation> &conversations()
{
    static const QList<SampleConversation> all{
        {"s-501", "c-501-trip", QStringLiteral("برنامهٔ سفر سه\u200cروزه به شیراز"), true,
         {{"user", QStringLiteral("برای سه روز در شیراز چه جاهایی را ببینم؟")},
          {"assistant", QStringLiteral("روز اول: حافظیه و باغ ارم. روز دوم: نصیرالملک، بازار وکیل و ارگ کریم\u200cخان. "
                                       "روز سوم: تخت جمشید و نقش رستم، بیرون از شهر.")},
          {"user", QStringLiteral("برای روز سوم ماشین لازم است؟")},
          {"assistant", QStringLiteral("بله؛ تخت جمشید حدود ۶۰ کیلومتر با شهر فاصله دارد. تاکسی دربست یا تور یک\u200cروزه "
                                       "ساده\u200cترین راه است.")}}},
        {"s-501", "c-501-python", QStringLiteral("Python list comprehension"), true,
         {{"user", QStringLiteral("How do I keep only the even numbers of a list in Python?")},
          {"assistant", QStringLiteral("Use a list comprehension:\n\nevens = [n for n in numbers if n % 2 == 0]")},
          {"user", QStringLiteral("همین را با filter هم می\u200cشود نوشت؟")},
          {"assistant", QStringLiteral("بله: list(filter(lambda n: n % 2 == 0, numbers)) همان نتیجه را می\u200cدهد، "
                                       "ولی نسخهٔ comprehension خواناتر است.")},
          {"system", QStringLiteral("این گفتگو از نسخهٔ قدیمی\u200cتر بازیابی شد.")}}},
        // Neither a title nor a count in the list, and no "messages" in its answer.
        {"s-501", "c-501-untitled", QString(), false, {}},
        {"s-502", "c-502-letter", QStringLiteral("نامهٔ درخواست مرخصی"), true,
         {{"user", QStringLiteral("یک نامهٔ کوتاه و رسمی برای درخواست سه روز مرخصی بنویس.")},
          {nullptr, QStringLiteral("با سلام و احترام، خواهشمند است با مرخصی اینجانب از تاریخ ۱۲ تا ۱۴ مهر موافقت "
                                   "فرمایید. با تشکر.")}}},
    };
    return all;
}

// The short form for the list: c-501-trip gives its title and a messageCount of 4, while
// c-501-untitled gives nothing but its conversationId.
QJsonObject entryJson(const SampleConversation &conversation)
{
    QJsonObject entry{{QStringLiteral("conversationId"), QLatin1String(conversation.id)}};
    if (!conversation.title.isEmpty())
        entry.insert(QStringLiteral("title"), conversation.title);
    if (conversation.withMessages)
        entry.insert(QStringLiteral("messageCount"), conversation.messages.size());
    return entry;
}

// The full form. It leaves out the same absent title, and sends the messages themselves where the
// list entry has their count.
QJsonObject conversationJson(const SampleConversation &conversation)
{
    QJsonObject answer{{QStringLiteral("conversationId"), QLatin1String(conversation.id)}};
    if (!conversation.title.isEmpty())
        answer.insert(QStringLiteral("title"), conversation.title);
    if (conversation.withMessages) {
        QJsonArray messages;
        for (const SampleMessage &message : conversation.messages) {
            QJsonObject item{{QStringLiteral("text"), message.text}};
            if (message.role)
                item.insert(QStringLiteral("role"), QLatin1String(message.role));
            messages.append(item);
        }
        answer.insert(QStringLiteral("messages"), messages);
    }
    return answer;
}

bool entitled(const QString &phone)
{
    return phone == QLatin1String(SampleStore::kWorkspacePhone);
}

} // namespace

// Each handler takes its own copy of phoneOf, so whatever that function refers to must last for as
// long as the server answers requests.
void installSampleChatBackups(TestPanelServer &server, std::function<QString(const RecordedRequest &)> phoneOf)
{
    server.onHandler("GET", QStringLiteral("/chat-backup/status"), [phoneOf](const RecordedRequest &request) {
        const QString phone = phoneOf(request);
        if (phone.isEmpty())
            return invalidSession();
        return okJson(QJsonObject{{QStringLiteral("entitled"), entitled(phone)}});
    });
    server.onHandler("GET", QStringLiteral("/chat-backup/me"), [phoneOf](const RecordedRequest &request) {
        const QString phone = phoneOf(request);
        if (phone.isEmpty())
            return invalidSession();
        const QString subscriptionId = request.query.queryItemValue(QStringLiteral("subscriptionId"));
        // A missing subscriptionId is a bad request even for an account without the product, since
        // this test comes before entitled().
        if (subscriptionId.isEmpty())
            return badRequest();
        // Stays empty, and is still a 200 answer, for an account without the product or an unknown
        // subscription. s-501 gives three entries and s-502 one.
        QJsonArray list;
        if (entitled(phone)) {
            for (const SampleConversation &conversation : conversations()) {
                if (subscriptionId == QLatin1String(conversation.subscriptionId))
                    list.append(entryJson(conversation));
            }
        }
        return okJson(list);
    });
    server.onHandler("GET", kPrefix + QLatin1Char('*'), [phoneOf](const RecordedRequest &request) {
        const QString phone = phoneOf(request);
        if (phone.isEmpty())
            return invalidSession();
        // The rest of the path after the prefix is the id: "/chat-backup/c-502-letter" gives
        // "c-502-letter".
        const QString id = request.path.mid(kPrefix.size());
        const QString subscriptionId = request.query.queryItemValue(QStringLiteral("subscriptionId"));
        // Both the id and the subscription must match. A wrong pair, an unknown id and an account
        // without the product end in the same 404.
        if (entitled(phone)) {
            for (const SampleConversation &conversation : conversations()) {
                if (id == QLatin1String(conversation.id)
                    && subscriptionId == QLatin1String(conversation.subscriptionId))
                    return okJson(conversationJson(conversation));
            }
        }
        return ScriptedAnswer::error(404, QStringLiteral("گفتگو پیدا نشد."));
    });
}

} // namespace testsupport
