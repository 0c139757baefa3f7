// Any text read as an answer of the window process: the command line's one-pass scan accepts
// exactly what the JSON library's strict parser accepts within the bounded reader's depth, and
// reads the same "ok" and count of items refused by policy as the parser's events give.
#include "core/bounded_json.h"
#include "services/cli/answer_scan.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

// What the scan must match, read from the parser's events: the top-level "ok" when boolean, and
// the items of the top-level "items" whose "error" has the "code" "Err_PolicyDenied", each key
// counting by its last value. Refuses a top-level value that is no object and a container
// opened at the bounded reader's depth.
class ReferenceReading {
public:
    bool null() { return scalar(); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(Json::number_integer_t) { return scalar(); }
    bool number_unsigned(Json::number_unsigned_t) { return scalar(); }
    bool number_float(Json::number_float_t, const std::string &) { return scalar(); }
    bool string(std::string &value) { return scalar(std::nullopt, &value); }
    bool binary(Json::binary_t &) { return scalar(); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const Json::exception &) { return false; }

    bool key(std::string &name) {
        if (depth_ == kTop) {
            topKey_ = name == "ok" ? TopKey::ok : name == "items" ? TopKey::items : TopKey::other;
        } else if (depth_ == kItem) {
            itemKeyIsError_ = name == "error";
        } else if (depth_ == kError) {
            errorKeyIsCode_ = name == "code";
        }
        return true;
    }

    quillmarsh::AnswerFacts facts;

private:
    // The depth inside the answer, the "items" list, an item and its "error".
    static constexpr int kTop = 1;
    static constexpr int kItems = 2;
    static constexpr int kItem = 3;
    static constexpr int kError = 4;
    enum class TopKey { ok, items, other };

    bool scalar(std::optional<bool> boolean = std::nullopt, const std::string *text = nullptr) {
        if (depth_ == 0) {
            return false;
        }
        valueBegins(boolean, text);
        return true;
    }

    bool open(bool object) {
        if ((depth_ == 0 && !object) || depth_ >= quillmarsh::kMaxStoredJsonDepth) {
            return false;
        }
        if (depth_ > 0) {
            valueBegins(std::nullopt, nullptr);
        }
        if (depth_ == kTop && !object && topKey_ == TopKey::items) {
            itemsOpen_ = true;
        } else if (depth_ == kItems && itemsOpen_ && object) {
            itemOpen_ = true;
        } else if (depth_ == kItem && itemOpen_ && object && itemKeyIsError_) {
            errorOpen_ = true;
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        if (depth_ == kItem) {
            errorOpen_ = false;
        } else if (depth_ == kItems && itemOpen_) {
            facts.policyDeniedItems += itemDenied_ ? 1 : 0;
            itemOpen_ = false;
        } else if (depth_ == kTop) {
            itemsOpen_ = false;
        }
        return true;
    }

    // A value begins at the current depth: whatever it replaces counts no more.
    void valueBegins(std::optional<bool> boolean, const std::string *text) {
        if (depth_ == kTop && topKey_ == TopKey::ok) {
            facts.ok = boolean;
        } else if (depth_ == kTop && topKey_ == TopKey::items) {
            facts.policyDeniedItems = 0;
        } else if (depth_ == kItems && itemsOpen_) {
            itemDenied_ = false;
        } else if (depth_ == kItem && itemOpen_ && itemKeyIsError_) {
            itemDenied_ = false;
        } else if (depth_ == kError && errorOpen_ && errorKeyIsCode_) {
            itemDenied_ = text && *text == "Err_PolicyDenied";
        }
    }

    int depth_ = 0;
    TopKey topKey_ = TopKey::other;
    bool itemKeyIsError_ = false;
    bool errorKeyIsCode_ = false;
    bool itemsOpen_ = false;
    bool itemOpen_ = false;
    bool errorOpen_ = false;
    bool itemDenied_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    ReferenceReading reference;
    const bool accepted = Json::sax_parse(text.begin(), text.end(), &reference);
    const std::optional<quillmarsh::AnswerFacts> scanned = quillmarsh::scanAnswer(text);
    if (scanned.has_value() != accepted ||
        (accepted && (scanned->ok != reference.facts.ok ||
                      scanned->policyDeniedItems != reference.facts.policyDeniedItems))) {
        std::abort();
    }
    return 0;
}
