#pragma once

#include "platform/file_facts.h"

#include <QString>

#include <optional>
#include <utility>

namespace quillmarsh {

// The file that the conditions of one evaluation look at. Its status is read once, at the first
// question, and shared by every condition of that evaluation: a rule of ten conditions costs
// one status query per file.
class FileHandle {
public:
    explicit FileHandle(QString path) : path_(std::move(path)) {}

    const QString &path() const { return path_; }
    bool exists() const;
    // Throws ConditionError when the file is not there.
    const platform::FileFacts &facts() const;

private:
    const std::optional<platform::FileFacts> &query() const;

    QString path_;
    mutable std::optional<std::optional<platform::FileFacts>> facts_;
};

} // namespace quillmarsh
