/*
 * Runs the report endpoints as coroutines of one shape: build the path and body, await the client,
 * decode the answer. All of this sits inside a try block, so a local error, a failed request and
 * an undecodable answer end in the same empty or false result. The catch blocks log the failure,
 * except in the check for new replies, and control then falls through to the last co_return.
 */
#include "data/services/api/report_api.h"

#include "core/app_info.h"
#include "core/app_logger.h"
#include "core/error_text.h"
#include "data/services/api/api_json.h"
#include "data/services/api/multipart_body.h"

#include <QFile>
#include <QMimeDatabase>
#include <QUrlQuery>

#include <exception>

namespace quillmarsh {

namespace {

const QString kModule = QStringLiteral("ReportApi");

// Must be called while the exception is held, as the catch blocks do with current_exception.
// Without a logger the failure leaves no trace.
void logFailure(const QString &message, const std::exception_ptr &failure) {
    if (AppLogger *logger = AppLogger::instance()) {
        logger->error(kModule, message, errorText(failure));
    }
}

QString reportPath(qint64 reportId) {
    return QStringLiteral("/reports/") + QString::number(reportId);
}

nlohmann::ordered_json submitBody(const QString &type, const QString &title, const QString &content,
                                  const std::optional<QStringList> &images) {
    nlohmann::ordered_json body = {
        {"type", type.toStdString()}, {"title", title.toStdString()}, {"content", content.toStdString()}};
    // No list and an empty list are treated alike: the "images" key is left out, not sent as an
    // empty array.
    if (images && !images->isEmpty()) {
        nlohmann::ordered_json urls = nlohmann::ordered_json::array();
        for (const QString &url : *images) {
            urls.push_back(url.toStdString());
        }
        body["images"] = urls;
    }
    body["appVersion"] = AppInfo::versionString().toStdString();
    return body;
}

// The part of a file: its name is what follows the last "/" (a "\" is part of a name here),
// its type is looked up from that name.
MultipartFile imagePart(const QString &path) {
    // An unreadable file raises here, and the caller turns that into a failed upload. The content
    // is read whole into memory.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw PlainMessageError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    // Without a "/" lastIndexOf gives -1, so mid starts at 0 and keeps the whole path as the name;
    // "shots/a.png" gives "a.png".
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    // MatchExtension goes by the name alone and does not look at the content.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QByteArray contentType = type.isDefault() ? QByteArrayLiteral("application/octet-stream")
                                                    : type.name().toUtf8();
    return {QStringLiteral("files"), name, contentType, file.readAll()};
}

QStringList answerUrls(const nlohmann::ordered_json &answer) {
    api_json::requireObject(answer, "upload answer");
    const std::optional<QStringList> urls = api_json::optionalTextList(answer, "urls");
    if (!urls) {
        throw ApiDecodeError(QStringLiteral("\"urls\" is required"));
    }
    return *urls;
}

} // namespace

ReportApi::ReportApi() : ReportApi(ApiClient::instance()) {}

// The client is kept by reference and must outlive this object and its running operations.
ReportApi::ReportApi(ApiClient &client) : client_(client) {}

// The texts are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<std::optional<Report>> ReportApi::submit(QString type, QString title, QString content,
                                                     std::optional<QStringList> images) {
    try {
        const QString path = QStringLiteral("/reports");
        const std::optional<ApiBody> data = ApiBody::json(submitBody(type, title, content, images));
        const ApiRequestOptions options;
        const ApiResponse response = co_await client_.post(path, data, options);
        // Decoding happens after the service has answered, so an empty result does not prove that
        // the report was not stored; a repeated submit may create a second one.
        co_return Report::fromJson(response.data);
    } catch (...) {
        logFailure(QStringLiteral("提交失败"), std::current_exception());
    }
    co_return std::nullopt;
}

// Page and limit go out as given, without a range check: page 2 with limit 20 asks for
// "page=2&limit=20".
QCoro::Task<std::optional<ReportListResult>> ReportApi::query(int page, int limit) {
    try {
        const QString path = QStringLiteral("/reports");
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("page"), QString::number(page));
        query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
        const ApiResponse response = co_await client_.get(path, query);
        co_return ReportListResult::fromJson(response.data);
    } catch (...) {
        logFailure(QStringLiteral("查询失败"), std::current_exception());
    }
    co_return std::nullopt;
}

// Report 42 is read from "/reports/42"; an id the service refuses ends as an empty result like
// other failures.
QCoro::Task<std::optional<Report>> ReportApi::getDetail(qint64 reportId) {
    try {
        const QString path = reportPath(reportId);
        const QUrlQuery noQuery;
        const ApiResponse response = co_await client_.get(path, noQuery);
        co_return Report::fromJson(response.data);
    } catch (...) {
        logFailure(QStringLiteral("查询详情失败"), std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Report>> ReportApi::reply(qint64 reportId, QString content) {
    try {
        // For report 42 this gives "/reports/42/reply".
        const QString path = reportPath(reportId) + QStringLiteral("/reply");
        const std::optional<ApiBody> data = ApiBody::json({{"content", content.toStdString()}});
        const ApiRequestOptions options;
        const ApiResponse response = co_await client_.post(path, data, options);
        co_return Report::fromJson(response.data);
    } catch (...) {
        logFailure(QStringLiteral("追问失败"), std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> ReportApi::delete_(qint64 reportId) {
    try {
        const QString path = reportPath(reportId);
        const ApiResponse response = co_await client_.delete_(path);
        // The object check must come first because value() raises on other JSON types. A missing
        // key gives null, which does not equal true, and neither do 1 or the text "true". Such an
        // answer returns false without a log line; only an exception is logged.
        co_return response.data.is_object() &&
            response.data.value("success", nlohmann::ordered_json()) == true;
    } catch (...) {
        logFailure(QStringLiteral("删除失败"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<std::optional<QStringList>> ReportApi::uploadImages(QStringList filePaths) {
    try {
        QList<MultipartFile> parts;
        // All files are read before the request starts, so one unreadable file fails the whole
        // upload with nothing sent. The order of the parts follows the order of the paths.
        for (const QString &path : filePaths) {
            parts.append(imagePart(path));
        }
        const QString path = QStringLiteral("/reports/upload");
        const std::optional<ApiBody> data = multipartBody(parts);
        const ApiRequestOptions options;
        const ApiResponse response = co_await client_.post(path, data, options);
        co_return answerUrls(response.data);
    } catch (...) {
        logFailure(QStringLiteral("图片上传失败"), std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> ReportApi::hasReplied() {
    try {
        const QString path = QStringLiteral("/reports/has-replied");
        const QUrlQuery noQuery;
        const ApiResponse response = co_await client_.get(path, noQuery);
        // Same strict test as in delete_: only the JSON boolean true counts.
        co_return response.data.is_object() &&
            response.data.value("hasReplied", nlohmann::ordered_json()) == true;
    } catch (...) {
    }
    co_return false;
}

} // namespace quillmarsh
