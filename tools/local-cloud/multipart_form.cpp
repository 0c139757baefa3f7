/*
 * Splits a multipart/form-data body into its parts. parseMultipartForm() takes the boundary from
 * the Content-Type text, walks the body from delimiter to delimiter and hands the bytes between
 * two of them to parsePart(), which separates headers from data. One malformed part fails the
 * whole body, so the caller gets the full list or nothing.
 */
#include "multipart_form.h"

#include <QRegularExpression>

namespace quillmarsh::localcloud {

namespace {

std::optional<QByteArray> boundaryOf(const QByteArray &contentType) {
    static const QRegularExpression pattern(
        QStringLiteral(R"re(^multipart/form-data\s*;.*boundary="?([^";]+)"?)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(contentType));
    return match.hasMatch() ? std::optional<QByteArray>(match.captured(1).toLatin1()) : std::nullopt;
}

// The \b keeps "name" from matching inside "filename", and [^\r\n]* keeps the search on the one
// header line. A missing field comes back as an empty text.
QString dispositionField(const QByteArray &headers, const char *field) {
    const QRegularExpression pattern(
        QStringLiteral(R"re(content-disposition:[^\r\n]*\b%1="([^"]*)")re").arg(field),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(QString::fromUtf8(headers)).captured(1);
}

QByteArray partContentType(const QByteArray &headers) {
    static const QRegularExpression pattern(QStringLiteral(R"re(content-type:\s*([^\r\n]+))re"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(QString::fromLatin1(headers)).captured(1).trimmed().toLatin1();
}

std::optional<FormPart> parsePart(const QByteArray &raw) {
    const qsizetype split = raw.indexOf("\r\n\r\n");
    if (split < 0) {
        return std::nullopt;
    }
    const QByteArray headers = raw.left(split);
    return FormPart{dispositionField(headers, "name"), dispositionField(headers, "filename"),
                    partContentType(headers), raw.mid(split + 4)};
}

} // namespace

std::optional<QList<FormPart>> parseMultipartForm(const QByteArray &contentType, const QByteArray &body) {
    const std::optional<QByteArray> boundary = boundaryOf(contentType);
    if (!boundary) {
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + *boundary;
    qsizetype position = body.indexOf(delimiter);
    QList<FormPart> parts;
    while (position >= 0) {
        position += delimiter.size();
        // Two dashes after the delimiter close the body; "--abc--" alone gives an empty list
        // rather than nothing.
        if (body.mid(position, 2) == "--") {
            return parts;
        }
        const qsizetype next = body.indexOf("\r\n" + delimiter, position);
        if (next < 0 || body.mid(position, 2) != "\r\n") {
            return std::nullopt;
        }
        const std::optional<FormPart> part = parsePart(body.mid(position + 2, next - position - 2));
        if (!part) {
            return std::nullopt;
        }
        parts.append(*part);
        // With the boundary abc, next is at the CR of "\r\n--abc", so adding 2 lands on the
        // delimiter that opens the next part.
        position = next + 2;
    }
    return std::nullopt;
}

} // namespace quillmarsh::localcloud
