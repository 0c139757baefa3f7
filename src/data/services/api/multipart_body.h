#pragma once

#include "data/services/api/api_request.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillmarsh {

// One file of a multipart upload.
struct MultipartFile {
    QString fieldName;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

// A multipart/form-data body with one part per file, in the given order, under a fresh
// boundary. Quotes and line breaks in a file name are percent-encoded, as browsers do.
ApiBody multipartBody(const QList<MultipartFile> &files);

} // namespace quillmarsh
