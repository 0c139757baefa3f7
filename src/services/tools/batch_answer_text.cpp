/*
 * Joins batch items that are already JSON text into one answer without parsing them again. Each
 * added text is kept and tallied by status; finishing writes the counts, splices the items in and
 * closes the object, after which the builder is spent.
 */
#include "services/tools/batch_answer_text.h"

#include "core/large_byte_array.h"
#include "services/tool_models/tool_records.h"

#include <algorithm>

namespace quillmarsh {

BatchAnswerText::BatchAnswerText(QString requestId, int64_t total)
    : requestId_(std::move(requestId)), total_(total) {}

void BatchAnswerText::add(const JsonText &item, const QString &status) {
    items_.push_back(item.text());
    itemBytes_ += item.text().size();
    ++processed_;
    // A status outside these three raises the processed count alone.
    successes_ += status == QLatin1String("success");
    errors_ += status == QLatin1String("error");
    skipped_ += status == QLatin1String("skipped");
}

JsonText BatchAnswerText::finish(const QString &timestamp) && {
    ToolJson counts = ToolJson::object();
    counts["request_id"] = requestId_.toStdString();
    counts["tool_id"] = "actions.execute_batch";
    counts["continue_on_error"] = true;
    counts["total"] = total_;
    counts["processed_count"] = processed_;
    counts["success_count"] = successes_;
    counts["error_count"] = errors_;
    counts["skipped_count"] = skipped_;
    // With a total of 5 and 3 items added, this gives 2.
    counts["blocked_count"] = total_ - processed_;
    // The counts' object without its closing brace, the items, then the time: the text a
    // compact writer gives for the whole answer.
    QByteArray head = JsonText(counts).text();
    // The object stays open after its last count, which is why the items key begins with a comma.
    head.chop(1);
    const QByteArray tail = JsonText(ToolJson(timestamp.toStdString())).text();
    constexpr QByteArrayView itemsKey = R"(,"items":[)";
    constexpr QByteArrayView timestampKey = R"(],"timestamp":)";
    // The cast comes before the subtraction: with no items it gives -1, raised to 0, where an
    // unsigned size would wrap.
    const qsizetype commas = std::max<qsizetype>(qsizetype(items_.size()) - 1, 0);
    QByteArray answer;
    // The final 1 is the closing brace.
    reserveLarge(answer,
                 head.size() + itemsKey.size() + itemBytes_ + commas + timestampKey.size() + tail.size() + 1);
    answer.append(head).append(itemsKey);
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) {
            answer.append(',');
        }
        answer.append(items_[i]);
    }
    answer.append(timestampKey).append(tail).append('}');
    items_.clear();
    return JsonText::ofWritten(std::move(answer));
}

} // namespace quillmarsh
