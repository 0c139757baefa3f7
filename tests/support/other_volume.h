#pragma once

#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace quillmarsh::test {

// The folder when it lies on another file system than `here`, else nothing (no second volume).
std::optional<QString> otherVolume(const QTemporaryDir &folder, const QString &here);

} // namespace quillmarsh::test
