#pragma once

#include <QString>

#include <memory>
#include <optional>

// A regular expression a user wrote (a "matches" condition, a rename pattern). The syntax is
// close to ECMAScript and Unicode aware; letter case is significant. A search gives up after a
// bounded effort, so that a pattern that backtracks without end cannot hold up the program: it
// then answers "no match" with the reason.
namespace quillmarsh {

class UserPattern {
public:
    // The compiled pattern, shared from a small per-thread table of recent patterns.
    static std::shared_ptr<const UserPattern> of(const QString &pattern);

    explicit UserPattern(const QString &pattern);
    ~UserPattern();
    UserPattern(const UserPattern &) = delete;
    UserPattern &operator=(const UserPattern &) = delete;

    // Empty when the pattern compiled; otherwise why it did not.
    const QString &compileError() const { return compileError_; }

    struct Search {
        bool found = false;
        // Why the search gave up (beyond its bounded effort, or another failure of the matcher).
        // Empty for a match, a plain non-match and a pattern that does not compile.
        QString failure;
    };
    // Whether the pattern occurs anywhere in the text; never for a pattern that does not compile.
    Search search(const QString &text) const;

    // The text with every match replaced by `replacement` taken literally ("$1" stays "$1"); none,
    // with the reason in `failure`, when the pattern does not compile or a search goes beyond its
    // bounded effort.
    std::optional<QString> replaceAll(const QString &text, const QString &replacement,
                                      QString *failure = nullptr) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
    QString compileError_;
};

} // namespace quillmarsh
