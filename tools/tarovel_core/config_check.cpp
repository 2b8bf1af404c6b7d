/*
 * Parses a v2ray configuration and returns a reason to refuse it, or an empty string when the
 * checks find nothing. refusalReason has Reader turn the text into a tree of Value, then hands
 * each outbound's parts to the stream security check and the flow check. Keys are folded both
 * while reading and at lookup, so the two sides have to keep using the same folding. The checks
 * work on references into the tree, which must outlive them. An absent part is not an error: a
 * lookup that finds nothing yields a Missing value, which the checks read as unset.
 */
#include "config_check.h"

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tarovel::coreadapter {

namespace {

// Just enough JSON for the checks below: the adapter stays free of any
// library, so a start costs no more than v2ray's own.
struct Value
{
    enum class Kind { Missing, Null, Boolean, Number, String, Array, Object };

    Kind kind = Kind::Missing;
    // Filled for strings only, with escapes decoded. Numbers and booleans keep just their kind, so
    // no check can compare their values.
    std::string text;
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;

    // An explicit null counts the same as an absent key.
    bool isUnset() const { return kind == Kind::Missing || kind == Kind::Null; }

    // Members hold their keys folded (see foldedKey), each at most once: the
    // reader refuses a repeated one.
    const Value &member(std::string_view key) const;
};

// v2ray's reader (Go's encoding/json) finds a key's field without regard to
// case, and its folding also takes U+017F (long s) for "s" and U+212A (Kelvin
// sign) for "k": "Security", "SECURITY" and "\u017fecurity" all set "security".
std::string foldedKey(std::string_view key)
{
    std::string folded;
    folded.reserve(key.size());
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (c >= 'A' && c <= 'Z') {
            // ASCII capitals are lowered by hand, so the locale has no say.
            folded += char(c - 'A' + 'a');
        } else if (key.substr(i, 2) == "\xC5\xBF") {
            folded += 's';
            // Skips the second byte of the two-byte sequence; the loop's own step skips the first.
            // Near the end of the key substr returns a shorter piece, which simply does not match.
            i += 1;
        } else if (key.substr(i, 3) == "\xE2\x84\xAA") {
            folded += 'k';
            i += 2;
        } else {
            folded += c;
        }
    }
    return folded;
}

const Value &Value::member(std::string_view key) const
{
    // Static, so the returned reference stays valid after the call. A value that is not an object
    // has no members and lands here too, which lets callers chain lookups without testing the kind
    // first.
    static const Value missing;
    const std::string folded = foldedKey(key);
    for (const auto &[name, value] : members) {
        if (name == folded)
            return value;
    }
    return missing;
}

// Recursive descent over one input, meant for one call of document(). The read functions advance
// m_at past what they accept, and after a failure the position means nothing, so the failure is
// passed straight up. The input is a view and must outlive the reader, while the finished Value
// owns its strings.
class Reader
{
public:
    explicit Reader(std::string_view input) : m_input(input) {}

    std::optional<Value> document()
    {
        Value value;
        skipSpace();
        if (!readValue(value, 0))
            return std::nullopt;
        skipSpace();
        // Text after the first value refuses the whole input, as in "{} x".
        if (m_at != m_input.size())
            return std::nullopt;
        return value;
    }

    // Meaningful only after document(). Reading stops at the first fault, so a repeat that follows
    // a syntax error goes unreported.
    bool sawRepeatedKey() const { return m_repeatedKey; }

private:
    // Far deeper than any configuration, shallow enough for the stack.
    static constexpr int kDeepest = 64;

    std::string_view m_input;
    size_t m_at = 0;
    bool m_repeatedKey = false;

    bool atEnd() const { return m_at >= m_input.size(); }
    // The '\0' at the end matches no token, so callers can compare without a bounds check.
    char peek() const { return atEnd() ? '\0' : m_input[m_at]; }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_at;
    }

    bool take(char c)
    {
        if (peek() != c || atEnd())
            return false;
        ++m_at;
        return true;
    }

    bool takeWord(std::string_view word)
    {
        if (m_input.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    bool readValue(Value &value, int depth)
    {
        // The outermost value has depth 0, so 64 nested arrays pass and a value inside the 64th is
        // refused. This bounds the recursion through readObject and readArray.
        if (depth >= kDeepest)
            return false;
        switch (peek()) {
        case '{':
            value.kind = Value::Kind::Object;
            return readObject(value, depth);
        case '[':
            value.kind = Value::Kind::Array;
            return readArray(value, depth);
        case '"':
            value.kind = Value::Kind::String;
            return readString(value.text);
        case 't':
            value.kind = Value::Kind::Boolean;
            return takeWord("true");
        case 'f':
            value.kind = Value::Kind::Boolean;
            return takeWord("false");
        case 'n':
            value.kind = Value::Kind::Null;
            return takeWord("null");
        // A stray character or the end of input also comes here and fails as a number.
        default:
            value.kind = Value::Kind::Number;
            return readNumber();
        }
    }

    bool readObject(Value &value, int depth)
    {
        ++m_at;
        skipSpace();
        if (take('}'))
            return true;
        std::set<std::string> keys;
        for (;;) {
            skipSpace();
            std::pair<std::string, Value> member;
            std::string key;
            // Since a key must follow a comma, {"a":1,} is refused.
            if (peek() != '"' || !readString(key))
                return false;
            // v2ray decodes a repeated key into the same field again, merging
            // objects and list items instead of replacing them, so no single
            // reading of a repeated key is what v2ray acts on.
            member.first = foldedKey(key);
            // The set holds folded keys, so "Flow" beside "flow" counts as a repeat.
            if (!keys.insert(member.first).second) {
                m_repeatedKey = true;
                return false;
            }
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            if (!readValue(member.second, depth + 1))
                return false;
            value.members.push_back(std::move(member));
            skipSpace();
            if (take('}'))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool readArray(Value &value, int depth)
    {
        ++m_at;
        skipSpace();
        if (take(']'))
            return true;
        for (;;) {
            skipSpace();
            // The item is read in place. The reference holds because nested reads grow the item's
            // own lists, not this one.
            Value &item = value.items.emplace_back();
            if (!readValue(item, depth + 1))
                return false;
            skipSpace();
            if (take(']'))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool readDigits()
    {
        const size_t start = m_at;
        while (peek() >= '0' && peek() <= '9')
            ++m_at;
        return m_at > start;
    }

    bool readNumber()
    {
        take('-');
        // A leading zero stands alone: "01" is read as 0, and the caller then refuses the 1 where
        // it expects a comma or a closing bracket.
        if (!take('0') && !(peek() >= '1' && peek() <= '9' && readDigits()))
            return false;
        if (take('.') && !readDigits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!readDigits())
                return false;
        }
        return true;
    }

    std::optional<uint32_t> readHex4()
    {
        // m_at never passes the end of the input, so the subtraction cannot wrap.
        if (m_input.size() - m_at < 4)
            return std::nullopt;
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_input[m_at++];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= uint32_t(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return unit;
    }

    static void appendUtf8(std::string &out, uint32_t point)
    {
        // U+017F, for example, takes the two-byte branch and becomes C5 BF, the bytes foldedKey
        // looks for. An escaped key and a literally written one therefore fold alike.
        if (point < 0x80) {
            out += char(point);
        } else if (point < 0x800) {
            out += char(0xC0 | (point >> 6));
            out += char(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            out += char(0xE0 | (point >> 12));
            out += char(0x80 | ((point >> 6) & 0x3F));
            out += char(0x80 | (point & 0x3F));
        } else {
            out += char(0xF0 | (point >> 18));
            out += char(0x80 | ((point >> 12) & 0x3F));
            out += char(0x80 | ((point >> 6) & 0x3F));
            out += char(0x80 | (point & 0x3F));
        }
    }

    bool readUnicodeEscape(std::string &out)
    {
        const std::optional<uint32_t> unit = readHex4();
        if (!unit)
            return false;
        uint32_t point = *unit;
        if (point >= 0xD800 && point <= 0xDBFF && m_input.substr(m_at, 2) == "\\u") {
            const size_t pairAt = m_at;
            m_at += 2;
            const std::optional<uint32_t> low = readHex4();
            if (!low)
                return false;
            if (*low >= 0xDC00 && *low <= 0xDFFF)
                point = 0x10000 + ((point - 0xD800) << 10) + (*low - 0xDC00);
            else
                m_at = pairAt;
        }
        // A lone surrogate reads as U+FFFD, the way v2ray's reader takes it.
        if (point >= 0xD800 && point <= 0xDFFF)
            point = 0xFFFD;
        appendUtf8(out, point);
        return true;
    }

    bool readString(std::string &out)
    {
        // Steps over the opening quote, which callers have already seen through peek().
        ++m_at;
        for (;;) {
            if (atEnd())
                return false;
            const char c = m_input[m_at++];
            if (c == '"')
                return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 text would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd())
                return false;
            switch (m_input[m_at++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u':
                if (!readUnicodeEscape(out))
                    return false;
                break;
            default:
                return false;
            }
        }
    }
};

std::string streamSecurityRefusal(const Value &streamSettings)
{
    if (streamSettings.isUnset())
        return {};
    if (streamSettings.kind != Value::Kind::Object)
        return "streamSettings is not an object";
    const Value &security = streamSettings.member("security");
    if (security.isUnset())
        return {};
    // A list of what is accepted, compared exactly: "TLS", an unknown name or a number all end in
    // the refusal below.
    if (security.kind == Value::Kind::String && (security.text == "none" || security.text == "tls"))
        return {};
    return "stream security other than none or tls";
}

bool hasFlow(const Value &object)
{
    const Value &flow = object.member("flow");
    // An empty string means no flow, but a value of another type, such as 5 or a list, counts as
    // one.
    return !flow.isUnset() && !(flow.kind == Value::Kind::String && flow.text.empty());
}

// Anything that is not an array reads as an empty one, and anything that is
// not an object as an empty object: only what v2ray would act on counts.
const std::vector<Value> &itemsOf(const Value &value)
{
    // Static, so callers can loop over the returned reference.
    static const std::vector<Value> none;
    return value.kind == Value::Kind::Array ? value.items : none;
}

// A flow may sit on a user of a vnext entry, on a server entry, or, in the
// short form newer cores read, on the settings themselves.
std::string flowRefusal(const Value &settings)
{
    if (settings.kind != Value::Kind::Object)
        return {};
    // Covers the short form; the loops below go from settings to vnext[0] to users[0] to flow, and
    // likewise through servers.
    bool found = hasFlow(settings);
    for (const std::string_view list : {std::string_view("vnext"), std::string_view("servers")}) {
        for (const Value &server : itemsOf(settings.member(list))) {
            found = found || hasFlow(server);
            for (const Value &user : itemsOf(server.member("users")))
                found = found || hasFlow(user);
        }
    }
    return found ? "a user with a flow" : std::string();
}

} // namespace

std::string refusalReason(std::string_view config)
{
    Reader reader(config);
    const std::optional<Value> document = reader.document();
    // Must come before the next test: a repeated key also leaves the document empty and would
    // otherwise be reported as broken JSON.
    if (reader.sawRepeatedKey())
        return "a key repeated in one object";
    if (!document || document->kind != Value::Kind::Object)
        return "the configuration is not a JSON object";
    const Value &outbounds = document->member("outbounds");
    // A configuration without outbounds passes, since there is nothing to check.
    if (!outbounds.isUnset() && outbounds.kind != Value::Kind::Array)
        return "outbounds is not an array";
    for (const Value &outbound : itemsOf(outbounds)) {
        // The first outbound with a reason decides the result, and its stream security is reported
        // ahead of a flow.
        std::string reason = streamSecurityRefusal(outbound.member("streamSettings"));
        if (reason.empty())
            reason = flowRefusal(outbound.member("settings"));
        if (!reason.empty())
            return reason;
    }
    return {};
}

} // namespace tarovel::coreadapter
