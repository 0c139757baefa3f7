#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quillmarsh {

// The regular files of a rule's source folder, in subfolders at any depth when recursive; links
// are neither followed nor listed. Empty when no folder exists there. Lists on the thread pool;
// raises FileSystemError when the listing fails.
QCoro::Task<QStringList> listRuleFiles(QString folder, bool recursive);

} // namespace quillmarsh
