#pragma once

#include "core/error_text.h"

namespace quillmarsh {

// A failed or refused step of an action chain, or a forbidden action parameter.
class ActionError : public PlainMessageError {
public:
    using PlainMessageError::PlainMessageError;
};

// A step refused because the caller did not grant a confirmation flag. Raised before anything
// the flag guards is changed; the chain records it like any other step failure.
class McpPolicyDeniedError : public ActionError {
public:
    // "MCP Policy Denied: " + what + " requires " + flag + "=true"
    McpPolicyDeniedError(const QString &what, const QString &flagKey);
};

// A sub-path parameter that would lead a step out of its destination folder.
class SubPathError : public ActionError {
public:
    enum class Kind { absolute, driveLetter, parentNavigation };

    SubPathError(Kind kind, const QString &message) : ActionError(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace quillmarsh
