/*
 * Matches text against wildcard patterns, by plain comparison where the pattern's form allows it
 * and otherwise through a regular expression held in a small list. matches() tries the comparisons
 * first, so a pattern such as "a*b" or "a?" falls through to expression(), which searches the list
 * and calls compile() on a miss. A pattern settled by comparison leaves the list untouched.
 */
#include "services/protection/wildcard_cache.h"

#include <algorithm>

namespace quillmarsh {

// Literal runs are escaped whole, so "a.b*?" becomes "a\.b", then ".*", then ".", and its dot
// matches just a dot.
QRegularExpression WildcardCache::compile(const QString &pattern) {
    QString regex;
    QString literal;
    const auto flushLiteral = [&] {
        regex += QRegularExpression::escape(literal);
        literal.clear();
    };
    for (const QChar c : pattern) {
        if (c == u'*' || c == u'?') {
            flushLiteral();
            regex += c == u'*' ? QStringLiteral(".*") : QStringLiteral(".");
        } else {
            literal += c;
        }
    }
    // Without this last flush the text after the final wildcard would be lost, and "a*b" would
    // match like "a*".
    flushLiteral();
    // Names may hold line feeds, so "." must match them too.
    return QRegularExpression(QRegularExpression::anchoredPattern(regex),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

// The reference points into entries_, so use it before the next miss, which may move or evict the
// entry.
const QRegularExpression &WildcardCache::expression(const QString &pattern) {
    for (const Entry &entry : entries_) {
        if (entry.pattern == pattern) {
            return entry.expression;
        }
    }
    if (entries_.size() >= kCapacity) {
        entries_.removeFirst();
    }
    entries_.append({pattern, compile(pattern)});
    return entries_.last().expression;
}

namespace {
bool isLiteral(QStringView text) {
    return !text.contains(u'*') && !text.contains(u'?');
}
} // namespace

bool WildcardCache::matches(const QString &pattern, QStringView text) {
    // A literal name ("c:\pagefile.sys", a rule of every installation), "*" and a literal end, the
    // form of most file rules ("*.key"), or a literal start and "*" ("~$*"), needs no expression.
    if (isLiteral(pattern)) {
        return text.compare(pattern, Qt::CaseInsensitive) == 0;
    }
    const QStringView tail = QStringView(pattern).mid(1);
    if (pattern.startsWith(u'*') && isLiteral(tail)) {
        // An empty tail means the pattern is "*", which matches even empty text.
        return tail.isEmpty() || text.endsWith(tail, Qt::CaseInsensitive);
    }
    const QStringView head = QStringView(pattern).chopped(pattern.isEmpty() ? 0 : 1);
    if (pattern.endsWith(u'*') && isLiteral(head)) {
        return text.startsWith(head, Qt::CaseInsensitive);
    }
    return expression(pattern).match(text).hasMatch();
}

bool WildcardCache::contains(const QString &pattern) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry &entry) { return entry.pattern == pattern; });
}

} // namespace quillmarsh
