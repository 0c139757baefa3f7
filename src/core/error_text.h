#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace quillmarsh {

// Base of every error this program raises with a plain message. Families derive from it; a
// family whose text form is not "Exception: " + message overrides text().
class PlainMessageError : public std::runtime_error {
public:
    explicit PlainMessageError(const QString &message);

    QString message() const;
    // The form in which the error is stored and shown.
    virtual QString text() const;
};

// "Exception: " + message: how an error raised with a plain message is stored and shown.
QString exceptionText(const QString &message);

// The text form of any caught error: text() for this program's errors, else the
// "Exception: " form of what() (library and file-system errors carry a plain message too).
QString errorText(const std::exception &error);
// The same for a caught error held as a pointer; an error that is no std::exception reads
// "Exception: unknown error".
QString errorText(const std::exception_ptr &error);

} // namespace quillmarsh
