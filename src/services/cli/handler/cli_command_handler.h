#pragma once

#include "core/json_text.h"
#include "services/cli/cli_ipc_messages.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quillmarsh {

class ToolService;

// Turns one request of the command line into one answer: reads the request's "command" word
// and keys, calls the matching tool operation (passing the request's "confirm" and
// "confirmations" on) and answers what it answered, or answers "status" itself. It never
// raises past a non-text "command": a tool refusal becomes {"ok":false,"error":{code,message}},
// any other failure "INTERNAL_ERROR" with the error's text.
class CliCommandHandler {
public:
    using Json = cli_ipc::Json;

    explicit CliCommandHandler(ToolService &tools) : tools_(tools) {}

    QCoro::Task<JsonText> handle(Json request);

    // True for the boolean true and the text "true"; false for anything else, absence included.
    static bool _parseBool(const Json &value);
    // A list's items, or the items of a JSON array text read by the bounded reader; a text that is
    // no array raises 400 "INVALID_JSON", one nested too deep or holding a number out of range 400
    // "INVALID_PARAMETER"; an empty text, null or any other value gives an empty list.
    static Json _parseJsonArray(const Json &value);
    // A list of steps through `_parseJsonArray`; a step whose texts hold U+0000 raises 400
    // "INVALID_PARAMETER".
    static Json _parseActionList(const Json &value);
    // The short condition form, e.g. "ext:jpg,png,name:report".
    static Json _parseSimpleConditions(const QString &text);
    // The operator word and the value of the part after "type:".
    static std::pair<QString, QString> _extractOp(const QString &rest, const QString &type);
    // The short action form, e.g. "move:/home/me/Sorted": always one action.
    static Json _parseSimpleActions(const QString &text);
    // From "conditions-json" (or "conditions_json"), else "condition"; none when neither holds one.
    static std::optional<Json> _resolveConditions(const Json &request);
    static std::optional<Json> _resolveActions(const Json &request);
    static QStringList _collectCreateWarnings(const Json &request);
    static bool _looksLikeNoColonCondition(const QString &part);
    // The first "INVALID_PARAMETER" answer that applies, or none.
    static std::optional<Json> _validateCreateRequest(const Json &request);
    static std::optional<Json> _validateUpdateRequest(const Json &request);
    // False exactly when the request has the key "no-subfolders".
    static bool _parseIncludeSubfolders(const Json &request);
    static Json _handleStatus();

    // "auto-rules.create", "auto-rules.update" and "auto-rules.execute-all".
    QCoro::Task<Json> createRule(Json request);
    QCoro::Task<Json> updateRule(Json request);
    QCoro::Task<JsonText> executeAll(Json request);

private:
    QCoro::Task<JsonText> dispatch(QString command, Json request);

    ToolService &tools_;
};

} // namespace quillmarsh
