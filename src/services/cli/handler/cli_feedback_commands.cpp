/*
 * Answers the feedback requests of the command line by reading their keys, awaiting one ReportApi
 * call and turning the outcome into an ok or error answer. Missing required keys are answered
 * before the API is called, and no result from the API becomes a fixed error code for that
 * request. A key of the wrong type is not answered here: the key readers raise
 * std::invalid_argument, which leaves through the awaited task. The list carries a short form of
 * each report, while a single report comes with its content, images and replies.
 */
#include "services/cli/handler/cli_feedback_commands.h"

#include "data/services/api/report_api.h"
#include "services/cli/handler/cli_request_keys.h"

#include <optional>

namespace quillmarsh::cli_feedback {

namespace {

using namespace cli_keys;

std::string iso(const DateTime &time) {
    return time.toIso8601String().toStdString();
}

// An absent value stays in the answer as null, so the key is there either way. Both branches are
// wrapped in Json because the conditional operator needs one common type.
Json textOrNull(const std::optional<QString> &value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

// None and an empty list stay apart: none gives null, an empty list gives [].
Json textListOrNull(const std::optional<QStringList> &values) {
    if (!values) {
        return nullptr;
    }
    Json list = Json::array();
    for (const QString &value : *values) {
        list.push_back(value.toStdString());
    }
    return list;
}

Json repliesOf(const std::optional<QList<ReplyItem>> &replies) {
    if (!replies) {
        return nullptr;
    }
    Json list = Json::array();
    for (const ReplyItem &reply : *replies) {
        list.push_back(Json{{"role", reply.role.toStdString()},
                            {"content", reply.content.toStdString()},
                            {"created_at", iso(reply.createdAt)}});
    }
    return list;
}

Json listItem(const Report &report) {
    return Json{{"id", report.id},
                {"title", report.title.toStdString()},
                {"status", report.status.toStdString()},
                {"app_version", textOrNull(report.appVersion)},
                {"created_at", iso(report.createdAt)},
                {"updated_at", iso(report.updatedAt)}};
}

Json detail(const Report &report) {
    return Json{{"id", report.id},
                {"title", report.title.toStdString()},
                {"content", report.content.toStdString()},
                {"status", report.status.toStdString()},
                {"images", textListOrNull(report.images)},
                {"app_version", textOrNull(report.appVersion)},
                {"replies", repliesOf(report.replies)},
                {"created_at", iso(report.createdAt)},
                {"updated_at", iso(report.updatedAt)}};
}

// Blanks are not trimmed, so a title of two spaces counts as filled; only none and the empty text
// fail.
bool filled(const std::optional<QString> &value) {
    return value && !value->isEmpty();
}

} // namespace

// The request is taken by value so that it lives in the coroutine's frame across the co_await.
QCoro::Task<Json> submit(Json request) {
    const std::optional<QString> title = optionalText(request, "title");
    if (!filled(title)) {
        co_return cli_ipc::errorResponse("INVALID_PARAMETER", std::string("Missing --title parameter"));
    }
    const std::optional<QString> content = optionalText(request, "content");
    if (!filled(content)) {
        co_return cli_ipc::errorResponse("INVALID_PARAMETER", std::string("Missing --content parameter"));
    }
    ReportApi reports;
    const QString type = QStringLiteral("feedback");
    const std::optional<Report> stored = co_await reports.submit(type, *title, *content);
    if (!stored) {
        co_return cli_ipc::errorResponse("SUBMIT_FAILED", std::string("Failed to submit feedback"));
    }
    // The id, title and status come from the report the API handed back, not from the request.
    co_return cli_ipc::okResponse(Json{{"id", stored->id},
                                       {"title", stored->title.toStdString()},
                                       {"status", stored->status.toStdString()}});
}

QCoro::Task<Json> list(Json request) {
    const int page = int(optionalInteger(request, "page", 1));
    const int limit = int(optionalInteger(request, "limit", 20));
    ReportApi reports;
    const std::optional<ReportListResult> found = co_await reports.query(page, limit);
    if (!found) {
        co_return cli_ipc::errorResponse("QUERY_FAILED", std::string("Failed to query feedback list"));
    }
    Json items = Json::array();
    for (const Report &report : found->data) {
        items.push_back(listItem(report));
    }
    co_return cli_ipc::okResponse(
        Json{{"total", found->total}, {"page", page}, {"limit", limit}, {"items", std::move(items)}});
}

QCoro::Task<Json> show(Json request) {
    if (!holds(request, "id")) {
        co_return cli_ipc::errorResponse("INVALID_PARAMETER", std::string("Missing --id parameter"));
    }
    // The check above has ruled out a missing or null id, so the fallback 0 is never used; an id
    // that is not a whole number raises before the API is called.
    const qint64 id = optionalInteger(request, "id", 0);
    ReportApi reports;
    const std::optional<Report> report = co_await reports.getDetail(id);
    if (!report) {
        co_return cli_ipc::errorResponse("NOT_FOUND", std::string("Feedback not found"));
    }
    co_return cli_ipc::okResponse(detail(*report));
}

} // namespace quillmarsh::cli_feedback
