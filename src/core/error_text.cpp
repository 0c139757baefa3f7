/*
 * Gives caught errors one text form by their run-time type: the pointer overload rethrows to
 * recover it, then the reference overload lets a PlainMessageError choose its own text.
 */
#include "core/error_text.h"

namespace quillmarsh {

PlainMessageError::PlainMessageError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString PlainMessageError::message() const {
    // Decodes the UTF-8 that toStdString() put into the base class.
    return QString::fromUtf8(what());
}

QString PlainMessageError::text() const {
    return exceptionText(message());
}

QString exceptionText(const QString &message) {
    return QStringLiteral("Exception: ") + message;
}

QString errorText(const std::exception &error) {
    if (const auto *own = dynamic_cast<const PlainMessageError *>(&error)) {
        return own->text();
    }
    return exceptionText(QString::fromUtf8(error.what()));
}

QString errorText(const std::exception_ptr &error) {
    try {
        // The pointer must not be null, which std::rethrow_exception does not allow.
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return errorText(caught);
    } catch (...) {
        return exceptionText(QStringLiteral("unknown error"));
    }
}

} // namespace quillmarsh
