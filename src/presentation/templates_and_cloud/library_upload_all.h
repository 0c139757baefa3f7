#pragma once

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <array>

namespace quillmarsh {

class RuleViewModel;

// What one upload of every library item stored: per kind, in sending order (rules, condition
// templates, action templates, file type groups, common folders, protection rules), and the
// failures of the whole run.
struct UploadAllCounts {
    std::array<qint64, 6> stored = {};
    qint64 failed = 0;

    qint64 totalStored() const;
};

// Sends the current user's items of each kind in one batch request per kind, in a fixed order;
// an empty kind sends nothing, a failing batch counts all its items as failed and the next kind
// follows; a failure outside the batches (no API client, a store read) ends the run with one
// more failure. The shared system protection rules are left out.
QCoro::Task<UploadAllCounts> uploadAllLibraryItems(RuleViewModel *rules);

// The closing notice of a run: {"severity", "titleKey", "textKey", "arguments"}.
QVariantMap uploadAllNotice(const UploadAllCounts &counts);

} // namespace quillmarsh
