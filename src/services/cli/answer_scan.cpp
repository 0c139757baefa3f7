/*
 * Walks the JSON text once by recursive descent over a single cursor and picks out two facts on
 * the way. Each container hands its entries to a callback, which either interprets the value or
 * passes it to the skipper, and skipped values are still checked for syntax. A false from the
 * cursor or a callback travels straight up and ends the scan, so facts filled in before a syntax
 * error are dropped.
 */
#include "services/cli/answer_scan.h"

#include "core/bounded_json.h"
#include "services/cli/json_cursor.h"

namespace quillmarsh {

namespace {

class AnswerScanner {
public:
    explicit AnswerScanner(std::string_view text) : cursor_(text) {}

    std::optional<AnswerFacts> facts() {
        const bool read = cursor_.skipByteOrderMark() &&
                          object([this](const JsonStringToken &key) { return topMember(key); }) &&
                          cursor_.atEnd();
        return read ? std::optional<AnswerFacts>(facts_) : std::nullopt;
    }

private:
    bool topMember(const JsonStringToken &key) {
        if (key.is("ok")) {
            return okValue();
        }
        if (key.is("items")) {
            return itemsValue();
        }
        return skipValue();
    }

    bool okValue() {
        // Cleared before the value is looked at, so {"ok":true,"ok":1} leaves no fact: the later
        // value is not a boolean.
        facts_.ok.reset();
        const char next = cursor_.peek();
        if (next != 't' && next != 'f') {
            return skipValue();
        }
        // The first letter only chooses the word; the cursor then checks it in full, so "tru"
        // fails the scan.
        facts_.ok = next == 't';
        return cursor_.literal(*facts_.ok ? "true" : "false");
    }

    bool itemsValue() {
        facts_.policyDeniedItems = 0;
        if (cursor_.peek() != '[') {
            return skipValue();
        }
        return array([this] { return itemValue(); });
    }

    bool itemValue() {
        if (cursor_.peek() != '{') {
            return skipValue();
        }
        // One flag per item, so an item adds 1 at most. If "error" comes twice, first as a denial
        // and then as null, the second call clears the flag and the item adds 0.
        bool denied = false;
        if (!object([&](const JsonStringToken &key) {
                return key.is("error") ? errorValue(denied) : skipValue();
            })) {
            return false;
        }
        facts_.policyDeniedItems += denied ? 1 : 0;
        return true;
    }

    bool errorValue(bool &denied) {
        denied = false;
        if (cursor_.peek() != '{') {
            return skipValue();
        }
        return object(
            [&](const JsonStringToken &key) { return key.is("code") ? codeValue(denied) : skipValue(); });
    }

    bool codeValue(bool &denied) {
        denied = false;
        if (cursor_.peek() != '"') {
            return skipValue();
        }
        JsonStringToken code;
        if (!cursor_.string(code)) {
            return false;
        }
        denied = code.is("Err_PolicyDenied");
        return true;
    }

    bool skipValue() {
        JsonStringToken ignored;
        switch (cursor_.peek()) {
        case '{':
            return object([this](const JsonStringToken &) { return skipValue(); });
        case '[':
            return array([this] { return skipValue(); });
        case '"':
            return cursor_.string(ignored);
        case 't':
            return cursor_.literal("true");
        case 'f':
            return cursor_.literal("false");
        case 'n':
            return cursor_.literal("null");
        default:
            return cursor_.number();
        }
    }

    // At '{': each member's value is read by `member`, given the key.
    template <typename Member> bool object(Member member) {
        return container('{', '}', [&] {
            JsonStringToken key;
            return cursor_.string(key) && cursor_.take(':') && member(key);
        });
    }

    // At '[': each element is read by `element`.
    template <typename Element> bool array(Element element) { return container('[', ']', element); }

    // A container opened at the bounded reader's depth is refused, as it would be there.
    template <typename Entry> bool container(char open, char close, Entry entry) {
        // depth_ counts the containers open around this one, 0 for the top-level object. A limit
        // of 2 would let {"a":[1]} through and refuse {"a":[[1]]} at its third bracket.
        if (depth_ >= kMaxStoredJsonDepth || !cursor_.take(open)) {
            return false;
        }
        ++depth_;
        // Only an empty container may close here. After a comma another entry is required, so [1,]
        // is refused.
        if (!cursor_.take(close)) {
            do {
                if (!entry()) {
                    return false;
                }
            } while (cursor_.take(','));
            if (!cursor_.take(close)) {
                return false;
            }
        }
        // Failed paths leave the count raised, as the scan ends with them.
        --depth_;
        return true;
    }

    JsonCursor cursor_;
    int depth_ = 0;
    AnswerFacts facts_;
};

} // namespace

std::optional<AnswerFacts> scanAnswer(std::string_view text) {
    return AnswerScanner(text).facts();
}

} // namespace quillmarsh
