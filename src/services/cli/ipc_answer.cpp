#include "services/cli/ipc_answer.h"

#include "core/bounded_json.h"

#include <string>

namespace quillmarsh {

namespace {

using cli_ipc::Json;

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void trimJsonSpace(QByteArray &text) {
    qsizetype end = text.size();
    while (end > 0 && isJsonSpace(text[end - 1])) {
        --end;
    }
    text.truncate(end);
    qsizetype begin = 0;
    while (begin < text.size() && isJsonSpace(text[begin])) {
        ++begin;
    }
    text.remove(0, begin);
}

// Follows the parser's events and keeps only what the command line reads: the top-level "ok",
// and the items of "items" whose "error" has the "code" "Err_PolicyDenied". A key given twice
// counts by its last value, as a parsed tree would. Refuses a top-level value that is no object
// and nesting beyond the bounded reader's depth; the parser refuses everything that is no JSON.
class AnswerScan {
public:
    using string_t = Json::string_t;

    bool null() { return scalar(); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(Json::number_integer_t) { return scalar(); }
    bool number_unsigned(Json::number_unsigned_t) { return scalar(); }
    bool number_float(Json::number_float_t, const string_t &) { return scalar(); }
    bool string(string_t &value) { return scalar(std::nullopt, &value); }
    bool binary(Json::binary_t &) { return scalar(); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const Json::exception &) { return false; }

    bool key(string_t &name) {
        if (depth_ == kTop) {
            topKey_ = name == "ok" ? TopKey::ok : name == "items" ? TopKey::items : TopKey::other;
        } else if (depth_ == kItem) {
            itemKeyIsError_ = name == "error";
        } else if (depth_ == kError) {
            errorKeyIsCode_ = name == "code";
        }
        return true;
    }

    std::optional<bool> ok() const { return ok_; }
    qint64 policyDeniedItems() const { return denied_; }

private:
    // The depth inside the answer, the "items" list, an item and its "error".
    static constexpr int kTop = 1;
    static constexpr int kItems = 2;
    static constexpr int kItem = 3;
    static constexpr int kError = 4;
    enum class TopKey { ok, items, other };

    bool scalar(std::optional<bool> boolean = std::nullopt, const string_t *text = nullptr) {
        if (depth_ == 0) {
            return false;
        }
        valueBegins(boolean, text);
        return true;
    }

    bool open(bool object) {
        if ((depth_ == 0 && !object) || depth_ >= kMaxStoredJsonDepth) {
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
            denied_ += itemDenied_ ? 1 : 0;
            itemOpen_ = false;
        } else if (depth_ == kTop) {
            itemsOpen_ = false;
        }
        return true;
    }

    // A value begins at the current depth: whatever it replaces counts no more.
    void valueBegins(std::optional<bool> boolean, const string_t *text) {
        if (depth_ == kTop && topKey_ == TopKey::ok) {
            ok_ = boolean;
        } else if (depth_ == kTop && topKey_ == TopKey::items) {
            denied_ = 0;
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
    std::optional<bool> ok_;
    qint64 denied_ = 0;
};

} // namespace

IpcAnswer IpcAnswer::of(const Json &answer) {
    const auto ok = answer.find("ok");
    return {cli_ipc::encode(answer),
            ok != answer.end() && ok->is_boolean() ? std::optional<bool>(ok->get<bool>()) : std::nullopt, 0};
}

std::optional<IpcAnswer> IpcAnswer::read(QByteArray text) {
    trimJsonSpace(text);
    AnswerScan scan;
    if (!Json::sax_parse(text.cbegin(), text.cend(), &scan)) {
        return std::nullopt;
    }
    return IpcAnswer{std::move(text), scan.ok(), scan.policyDeniedItems()};
}

} // namespace quillmarsh
