/*
 * Compiles condition patterns with PCRE2 and runs searches and replacements under fixed effort
 * limits. `of` hands out one compiled pattern per text and thread; the constructor leaves either
 * usable code with its limits or an error text, which search and replaceAll test before they touch
 * the code. Texts go to the library as UTF-8, and its negative result codes come back as readable
 * reasons instead of exceptions.
 */
#include "services/conditions/user_pattern.h"

#include "core/bounded_memo.h"

// Must stand before the include: it binds the unsuffixed PCRE2 names to the 8-bit library, which
// fits the UTF-8 strings used here.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>

namespace quillmarsh {

namespace {

// ECMAScript-like: \uHHHH escapes, an empty class "[]" that matches nothing, a back reference to
// an unset group that matches the empty text, "$" only at the very end.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                                     PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;
// Steps of the matcher for one search: far more than any sane pattern takes on a file name, and
// small enough that a runaway one ends within a few milliseconds.
constexpr uint32_t kMatchLimit = 200'000;
// Bounds the nesting of backtracking, which the match limit alone does not.
constexpr uint32_t kDepthLimit = 10'000;

QString errorMessage(int code) {
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    return length < 0 ? QStringLiteral("error %1").arg(code)
                      : QString::fromUtf8(reinterpret_cast<const char *>(buffer), length);
}

QString failureOf(int code) {
    if (code == PCRE2_ERROR_MATCHLIMIT || code == PCRE2_ERROR_DEPTHLIMIT || code == PCRE2_ERROR_HEAPLIMIT) {
        return QStringLiteral("模式匹配超出计算上限，按不匹配处理: ") + errorMessage(code);
    }
    return QStringLiteral("模式匹配失败: ") + errorMessage(code);
}

// Only borrows the bytes: the string must outlive the library call, and its length is passed
// separately.
PCRE2_SPTR units(const std::string &text) {
    return reinterpret_cast<PCRE2_SPTR>(text.data());
}

} // namespace

struct UserPattern::Compiled {
    pcre2_code *code = nullptr;
    pcre2_match_context *context = nullptr;

    // Either pointer may be null after a failed compile; both free functions accept that.
    ~Compiled() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

std::shared_ptr<const UserPattern> UserPattern::of(const QString &pattern) {
    thread_local MemoByText<std::shared_ptr<const UserPattern>> table;
    // A pattern that fails to compile is an object too, carrying its error. The shared pointer
    // keeps a pattern alive for its holder whatever the table does.
    return table.of(pattern, [](const QString &text) { return std::make_shared<const UserPattern>(text); });
}

UserPattern::UserPattern(const QString &pattern) : compiled_(std::make_unique<Compiled>()) {
    const std::string text = pattern.toStdString();
    int code = 0;
    PCRE2_SIZE offset = 0;
    compiled_->code = pcre2_compile(units(text), text.size(), kCompileOptions, &code, &offset, nullptr);
    if (!compiled_->code) {
        // This text is never empty, so it doubles as the mark of a failed compile. The offset
        // counts UTF-8 bytes, not characters.
        compileError_ = errorMessage(code) + QStringLiteral(" (at %1)").arg(offset);
        return;
    }
    compiled_->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(compiled_->context, kMatchLimit);
    pcre2_set_depth_limit(compiled_->context, kDepthLimit);
}

// Defined here because destroying `compiled_` needs the complete Compiled type.
UserPattern::~UserPattern() = default;

UserPattern::Search UserPattern::search(const QString &text) const {
    if (!compileError_.isEmpty()) {
        return {};
    }
    const std::string subject = text.toStdString();
    // One block per thread serves all patterns. A single offset pair is enough, since only the
    // result code is read.
    thread_local const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create(1, nullptr), &pcre2_match_data_free);
    const int result =
        pcre2_match(compiled_->code, units(subject), subject.size(), 0, 0, data.get(), compiled_->context);
    // Zero is a match as well: PCRE2 returns it when the groups do not fit the one pair, as with
    // "(a)b".
    if (result >= 0) {
        return {true, QString()};
    }
    return {false, result == PCRE2_ERROR_NOMATCH ? QString() : failureOf(result)};
}

// Returns the text unchanged when nothing matches. On failure no partial result is returned, and
// `failure`, which may be null, receives the reason; on success it is left untouched.
std::optional<QString> UserPattern::replaceAll(const QString &text, const QString &replacement,
                                               QString *failure) const {
    const auto fail = [failure](const QString &why) {
        if (failure) {
            *failure = why;
        }
        return std::nullopt;
    };
    if (!compileError_.isEmpty()) {
        return fail(compileError_);
    }
    const std::string subject = text.toStdString();
    const std::string literal = replacement.toStdString();
    // LITERAL inserts the replacement as it stands, so "$1" in it is not a group reference.
    constexpr uint32_t kOptions =
        PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    std::string out(subject.size() + literal.size() + 64, '\0');
    // The first try uses a guessed size, the second the reported one. Replacing each "a" of "aaa"
    // by 100 characters needs 301 bytes with the terminator but the guess is 167; the second try
    // then fits and sets `length` to 300.
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE length = out.size();
        const int result = pcre2_substitute(compiled_->code, units(subject), subject.size(), 0, kOptions,
                                            nullptr, compiled_->context, units(literal), literal.size(),
                                            reinterpret_cast<PCRE2_UCHAR *>(out.data()), &length);
        if (result >= 0) {
            return QString::fromUtf8(out.data(), static_cast<qsizetype>(length));
        }
        if (result != PCRE2_ERROR_NOMEMORY) {
            return fail(failureOf(result));
        }
        out.resize(length); // the length needed, told by PCRE2_SUBSTITUTE_OVERFLOW_LENGTH
    }
    return fail(failureOf(PCRE2_ERROR_NOMEMORY));
}

} // namespace quillmarsh
