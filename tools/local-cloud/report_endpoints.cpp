/*
 * Serves the report API: filing, listing, reading, answering and deleting reports, plus storing
 * and serving their images. The handlers check the input, work on services.reports or
 * services.uploads and turn a missing result into an error reply. For signed-in calls the account
 * id comes from the TokenOwner, not from the body or path, and a report of another account gets
 * the same answer as one that does not exist. The handlers hold services by reference, so it has
 * to outlive the router.
 */
#include "report_endpoints.h"

#include "multipart_form.h"

namespace quillmarsh::localcloud {

namespace {

const QString kApi = QStringLiteral("/api/v1");

CloudReply notFound() {
    return CloudReply::error(404, QStringLiteral("not_found"), QStringLiteral("No such report"));
}

std::optional<NewReport> newReport(const nlohmann::ordered_json &body) {
    const std::optional<QString> type = textField(body, "type");
    const std::optional<QString> title = textField(body, "title");
    const std::optional<QString> content = textField(body, "content");
    if (!type || (*type != QLatin1String("feedback") && *type != QLatin1String("crash")) || !title ||
        !content) {
        return std::nullopt;
    }
    // Images may be left out, which is passed on as null, but a value that is present has to be an
    // array: "images": null is refused.
    const auto images = body.find("images");
    if (images != body.end() && !images->is_array()) {
        return std::nullopt;
    }
    return NewReport{*type, *title, *content, images == body.end() ? nullptr : *images,
                     textField(body, "appVersion")};
}

CloudReply submit(CloudServices &services, const ReceivedRequest &request) {
    const std::optional<nlohmann::ordered_json> body = jsonObjectBody(request);
    // The body is checked before the sign-in, so a malformed report gets the bad-request reply
    // even when the caller has no token.
    const std::optional<NewReport> report = body ? newReport(*body) : std::nullopt;
    if (!report) {
        return badRequest(QStringLiteral("type (feedback or crash), title and content are required"));
    }
    const std::optional<TokenOwner> owner = services.signedIn(request);
    if (!owner && report->type != QLatin1String("crash")) {
        return unauthorized();
    }
    const std::optional<int64_t> accountId = owner ? std::optional<int64_t>(owner->accountId) : std::nullopt;
    const int64_t id = services.reports.add(accountId, *report);
    // Read back by id alone, because report() also matches the account and would not find a crash
    // report filed without one. The reply so carries the id, status and times as stored.
    const nlohmann::ordered_json stored = services.reports.filed(id);
    return CloudReply::json(stored);
}

// "0", "-3" and "x" all give nothing; the caller decides whether that means a default (paging) or
// "not found" (ids).
std::optional<int64_t> positive(const QString &text) {
    bool ok = false;
    const int64_t value = text.toLongLong(&ok);
    return ok && value > 0 ? std::optional<int64_t>(value) : std::nullopt;
}

CloudReply upload(CloudServices &services, const TokenOwner &owner, const ReceivedRequest &request) {
    const std::optional<QList<FormPart>> parts =
        parseMultipartForm(request.header("Content-Type"), request.body);
    if (!parts || parts->isEmpty()) {
        return badRequest(QStringLiteral("a multipart body with \"files\" is required"));
    }
    // All parts are checked before the first is stored, so one bad part among good ones leaves
    // nothing behind. The type is tested before the size, and an image of exactly uploadSizeCap
    // bytes still passes.
    for (const FormPart &part : *parts) {
        if (part.name != QLatin1String("files") || !UploadStore::imageType(part.data)) {
            return badRequest(QStringLiteral("only images can be uploaded as \"files\""));
        }
        if (part.data.size() > services.options.uploadSizeCap) {
            return CloudReply::error(413, QStringLiteral("too_large"),
                                     QStringLiteral("An image is too large"));
        }
    }
    nlohmann::ordered_json urls = nlohmann::ordered_json::array();
    for (const FormPart &part : *parts) {
        // The loop above has refused parts without an image type, so the optional can be
        // dereferenced here.
        const QString name =
            services.uploads.add(owner.accountId, *UploadStore::imageType(part.data), part.data);
        urls.push_back((services.baseUrl + QStringLiteral("/uploads/") + name).toStdString());
    }
    return CloudReply::json({{"urls", urls}});
}

void addReadingEndpoints(CloudRouter &router, CloudServices &services) {
    router.add("GET", kApi + "/reports/has-replied",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &,
                                                   const QStringList &) {
                   return CloudReply::json({{"hasReplied", services.reports.hasReplied(owner.accountId)}});
               }));
    router.add("GET", kApi + "/reports",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &request,
                                                   const QStringList &) {
                   const std::optional<int64_t> page =
                       positive(request.query.queryItemValue(QStringLiteral("page")));
                   const std::optional<int64_t> limit =
                       positive(request.query.queryItemValue(QStringLiteral("limit")));
                   // A missing or unusable number is not an error: "?page=0&limit=x" is served as
                   // page 1 with 20 reports.
                   return CloudReply::json(
                       services.reports.page(owner.accountId, page.value_or(1), limit.value_or(20)));
               }));
    router.add("GET", kApi + "/reports/*",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &,
                                                   const QStringList &args) {
                   const std::optional<int64_t> id = positive(args[0]);
                   // An id that is not a positive number skips the query and becomes null, so it
                   // shares the "not found" answer with an unknown report.
                   const nlohmann::ordered_json report =
                       id ? services.reports.report(owner.accountId, *id) : nullptr;
                   return report.is_null() ? notFound() : CloudReply::json(report);
               }));
    router.add("GET", QStringLiteral("/uploads/*"),
               [&services](const ReceivedRequest &, const QStringList &args) {
                   // The stored name alone selects the image, and the content type is the one kept
                   // with the upload.
                   const std::optional<StoredUpload> upload = services.uploads.find(args[0]);
                   return upload ? CloudReply{200, upload->contentType, upload->data, {}}
                                 : CloudReply::error(404, QStringLiteral("not_found"),
                                                     QStringLiteral("No such upload"));
               });
}

void addWritingEndpoints(CloudRouter &router, CloudServices &services) {
    router.add("POST", kApi + "/reports", [&services](const ReceivedRequest &request, const QStringList &) {
        return submit(services, request);
    });
    router.add("POST", kApi + "/reports/upload",
               requireSignIn(services,
                             [&services](const TokenOwner &owner, const ReceivedRequest &request,
                                         const QStringList &) { return upload(services, owner, request); }));
    router.add("POST", kApi + "/reports/*/reply",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &request,
                                                   const QStringList &args) {
                   const std::optional<int64_t> id = positive(args[0]);
                   const std::optional<nlohmann::ordered_json> body = jsonObjectBody(request);
                   const std::optional<QString> content = body ? textField(*body, "content") : std::nullopt;
                   if (!content) {
                       return badRequest(QStringLiteral("content is required"));
                   }
                   // addReply() takes no account, so this lookup is what limits replies to the
                   // caller's own reports; it has to stay ahead of the insert.
                   if (!id || services.reports.report(owner.accountId, *id).is_null()) {
                       return notFound();
                   }
                   services.reports.addReply(*id, QStringLiteral("user"), *content);
                   // Read again after the insert, so the answer holds the new reply and the status
                   // "pending" that a "user" reply sets.
                   return CloudReply::json(services.reports.report(owner.accountId, *id));
               }));
    router.add("DELETE", kApi + "/reports/*",
               requireSignIn(services, [&services](const TokenOwner &owner, const ReceivedRequest &,
                                                   const QStringList &args) {
                   const std::optional<int64_t> id = positive(args[0]);
                   // remove() matches the id and the account in one statement, so no lookup is
                   // needed first; false covers both an unknown report and another account's.
                   return id && services.reports.remove(owner.accountId, *id)
                              ? CloudReply::json({{"success", true}})
                              : notFound();
               }));
}

} // namespace

void addReportEndpoints(CloudRouter &router, CloudServices &services) {
    addReadingEndpoints(router, services);
    addWritingEndpoints(router, services);
}

} // namespace quillmarsh::localcloud
