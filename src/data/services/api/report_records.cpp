/*
 * Decodes reports, their replies and report pages from JSON, raising on the first value that does
 * not fit. The decoders nest: a page decodes its reports and a report decodes its replies, so one
 * bad reply makes the whole page fail. No partial result reaches the caller.
 */
#include "data/services/api/report_records.h"

#include "data/services/api/api_json.h"

namespace quillmarsh {

using namespace api_json;

namespace {

// Keeps two cases apart: without the key there is no list, while an empty array gives an empty
// list.
std::optional<QList<ReplyItem>> replyList(const Json &json) {
    const Json *value = find(json, "replies");
    if (!value) {
        return std::nullopt;
    }
    QList<ReplyItem> replies;
    for (const Json &entry : requireListOfObjects(*value, "\"replies\"")) {
        replies.append(ReplyItem::fromJson(entry));
    }
    return replies;
}

// The keys a report carries but the program does not keep must still have their types.
void checkUnkeptKeys(const Json &json) {
    // The results are dropped on purpose; the calls matter for what they raise. Only "type" must
    // be present.
    requiredText(json, "type");
    optionalInteger(json, "uid");
    optionalText(json, "platformInfo");
    optionalInteger(json, "occurrenceCount");
}

} // namespace

ReplyItem ReplyItem::fromJson(const Json &json) {
    requireObject(json, "reply");
    return {requiredText(json, "role"), requiredText(json, "content"), optionalTextList(json, "images"),
            strictDate(json, "createdAt")};
}

Report Report::fromJson(const Json &json) {
    requireObject(json, "report");
    checkUnkeptKeys(json);
    // Values are matched to fields by position. Title and content, or the two dates, would swap
    // without a compile error if their order changed.
    return {requiredInteger(json, "id"),
            requiredText(json, "title"),
            requiredText(json, "content"),
            optionalTextList(json, "images"),
            optionalText(json, "appVersion"),
            requiredText(json, "status"),
            replyList(json),
            strictDate(json, "createdAt"),
            strictDate(json, "updatedAt")};
}

ReportListResult ReportListResult::fromJson(const Json &json) {
    requireObject(json, "report list");
    const Json *data = find(json, "data");
    if (!data) {
        throw ApiDecodeError(QStringLiteral("\"data\" is required"));
    }
    ReportListResult result;
    for (const Json &entry : requireListOfObjects(*data, "\"data\"")) {
        result.data.append(Report::fromJson(entry));
    }
    // The total is taken from the service and not compared with the number of reports decoded
    // above.
    result.total = requiredInteger(json, "total");
    return result;
}

} // namespace quillmarsh
