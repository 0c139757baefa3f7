#pragma once

#include "core/json_text.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace quillmarsh {

// A batch answer written item by item: each progress item is written once, when it is answered,
// and the same text serves its progress event and the answer. No tree of the whole answer is
// made; the items' texts are kept as they come (shared with their events, not copied) and joined
// once, framed by the counts, at the end.
class BatchAnswerText {
public:
    BatchAnswerText(QString requestId, int64_t total);

    // The next answered item, written, with its status ("success", "skipped" or "error").
    void add(const JsonText &item, const QString &status);
    int64_t processed() const { return processed_; }

    // {"request_id", "tool_id", "continue_on_error", "total", "processed_count", "success_count",
    // "error_count", "skipped_count", "blocked_count", "items", "timestamp"}, written as a tree of
    // it would be.
    JsonText finish(const QString &timestamp) &&;

private:
    QString requestId_;
    int64_t total_;
    int64_t processed_ = 0;
    int64_t successes_ = 0;
    int64_t errors_ = 0;
    int64_t skipped_ = 0;
    // The items' texts, in their order.
    std::vector<QByteArray> items_;
    qsizetype itemBytes_ = 0;
};

} // namespace quillmarsh
