#include "services/conditions/file_handle.h"

#include "services/conditions/condition_error.h"

namespace quillmarsh {

const std::optional<platform::FileFacts> &FileHandle::query() const {
    if (!facts_) {
        facts_ = platform::readFileFacts(path_);
    }
    return *facts_;
}

bool FileHandle::exists() const {
    return query().has_value();
}

const platform::FileFacts &FileHandle::facts() const {
    const auto &facts = query();
    if (!facts) {
        throw ConditionError(QStringLiteral("File not found: ") + path_);
    }
    return *facts;
}

} // namespace quillmarsh
