#pragma once

#include <QString>

#include <stdexcept>

namespace quillmarsh::platform {

// A zip archive that could not be written or read; the message is plain text for the user.
class ZipArchiveError : public std::runtime_error {
public:
    explicit ZipArchiveError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// An entry that unpacks to more bytes than the caller allowed.
class ZipByteLimitError : public ZipArchiveError {
public:
    using ZipArchiveError::ZipArchiveError;
};

} // namespace quillmarsh::platform
