/*
 * Builds an upload body in memory: each file gives a delimiter, two headers, a blank line and its
 * bytes, and a closing delimiter ends the body. An empty list yields the closing delimiter alone.
 */
#include "data/services/api/multipart_body.h"

#include <QUuid>

namespace quillmarsh {

namespace {

QByteArray quotedParameter(const QString &value) {
    // A raw quote would end the parameter early and a line break would start a new header; a"b.png
    // becomes "a%22b.png".
    QByteArray text = value.toUtf8();
    text.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + text + '"';
}

} // namespace

ApiBody multipartBody(const QList<MultipartFile> &files) {
    const QByteArray boundary = "quillmarsh-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray body;
    for (const MultipartFile &file : files) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + quotedParameter(file.fieldName) +
                "; filename=" + quotedParameter(file.fileName) + "\r\n";
        body += "Content-Type: " + file.contentType + "\r\n\r\n";
        body += file.data + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return {body, "multipart/form-data; boundary=" + boundary};
}

} // namespace quillmarsh
