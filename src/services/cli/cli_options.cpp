/*
 * Keeps options as a plain list searched from the front, which preserves their order. set() looks
 * a name up before appending, so each name occurs at most once.
 */
#include "services/cli/cli_options.h"

namespace quillmarsh {

qsizetype CliOptions::indexOf(const QString &name) const {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first == name) {
            return i;
        }
    }
    return -1;
}

void CliOptions::set(const QString &name, const QString &value) {
    const qsizetype index = indexOf(name);
    if (index >= 0) {
        entries_[index].second = value;
    } else {
        entries_.append({name, value});
    }
}

bool CliOptions::has(const QString &name) const {
    return indexOf(name) >= 0;
}

QString CliOptions::value(const QString &name) const {
    const qsizetype index = indexOf(name);
    // A flag gives the same empty text as an absent option; use has() to tell them apart.
    return index >= 0 ? entries_[index].second : QString();
}

} // namespace quillmarsh
