#pragma once

#include "data/services/api/api_client.h"
#include "data/services/api/report_records.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmarsh {

// The "/reports" endpoints: feedback and crash reports, their reply threads and screenshots.
// A light object over ApiClient::instance. No operation ever raises: a failure (transport,
// status, a 401 the client could not mend, an answer of the wrong shape) writes one ERROR
// line under module "ReportApi" and answers nothing (or false).
class ReportApi {
public:
    // StateError when the client is not set up.
    ReportApi();
    explicit ReportApi(ApiClient &client);

    // type "feedback" or "crash"; "images" is sent only for a non-empty list.
    QCoro::Task<std::optional<Report>> submit(QString type, QString title, QString content,
                                              std::optional<QStringList> images = std::nullopt);
    QCoro::Task<std::optional<ReportListResult>> query(int page, int limit = 20);
    QCoro::Task<std::optional<Report>> getDetail(qint64 reportId);
    // Answers the updated report.
    QCoro::Task<std::optional<Report>> reply(qint64 reportId, QString content);
    // True exactly when the answer's "success" is the boolean true.
    QCoro::Task<bool> delete_(qint64 reportId);
    // Uploads local image files as parts "files" and answers their addresses.
    QCoro::Task<std::optional<QStringList>> uploadImages(QStringList filePaths);
    // Whether any report has a new reply; false on any failure, which is not logged.
    QCoro::Task<bool> hasReplied();

private:
    ApiClient &client_;
};

} // namespace quillmarsh
