#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quillmarsh::folder_extension_scan {

// An extension with the number of files that carry it.
using ExtensionCount = QPair<QString, int>;

// The lower-cased extension of a file name with its dot; "" when the name has no dot after its
// first character or ends in its dot.
QString extensionOf(const QString &path);

// Counts the files of each folder's whole tree per extension, as the rule engine lists them (links
// neither followed nor listed) and without the files every rule run skips; equal extensions of
// several folders add up. Ordered by count, highest first, equal counts in first-found order. A
// folder that cannot be listed counts nothing. The listing and counting run on the thread pool.
QCoro::Task<QList<ExtensionCount>> countExtensions(QStringList folders);

} // namespace quillmarsh::folder_extension_scan
