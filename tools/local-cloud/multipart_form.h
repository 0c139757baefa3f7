#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quillmarsh::localcloud {

// One part of a multipart/form-data body.
struct FormPart {
    QString name;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

// The parts of a multipart/form-data body with the boundary of its Content-Type header;
// nothing when the header or the body is malformed.
std::optional<QList<FormPart>> parseMultipartForm(const QByteArray &contentType, const QByteArray &body);

} // namespace quillmarsh::localcloud
