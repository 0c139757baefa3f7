/*
 * Pairs an answer's text with the facts read from it, either by encoding a JSON value or by
 * trimming and scanning received bytes.
 */
#include "services/cli/ipc_answer.h"

#include "services/cli/answer_scan.h"

#include <string_view>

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
    // Text that was all white space is empty after this cut, so the loop below ends at once.
    text.truncate(end);
    qsizetype begin = 0;
    while (begin < text.size() && isJsonSpace(text[begin])) {
        ++begin;
    }
    text.remove(0, begin);
}

} // namespace

IpcAnswer IpcAnswer::of(const Json &answer) {
    const auto ok = answer.find("ok");
    // A missing or non-boolean "ok" gives no value rather than false.
    return {cli_ipc::encode(answer),
            ok != answer.end() && ok->is_boolean() ? std::optional<bool>(ok->get<bool>()) : std::nullopt, 0};
}

std::optional<IpcAnswer> IpcAnswer::read(QByteArray text) {
    trimJsonSpace(text);
    // The view borrows the bytes of `text`, which may therefore be moved away only after the scan.
    const std::optional<AnswerFacts> facts = scanAnswer(std::string_view(text.constData(), text.size()));
    if (!facts) {
        return std::nullopt;
    }
    return IpcAnswer{std::move(text), facts->ok, facts->policyDeniedItems};
}

} // namespace quillmarsh
