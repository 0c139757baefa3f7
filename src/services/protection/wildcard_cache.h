#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace quillmarsh {

// Compiled name patterns ("*" any run, "?" one character, case ignored, whole text), so that a
// pattern checked on every file event is compiled once. Bounded: when full, the entry added
// first goes; a hit does not refresh an entry's place.
class WildcardCache {
public:
    static constexpr qsizetype kCapacity = 100;

    // The compiled expression of an already prepared (lower-cased) pattern.
    const QRegularExpression &expression(const QString &pattern);
    // What the expression answers; a literal pattern, or one of "*" and a literal end, or of a
    // literal start and "*", is answered by comparing, without compiling it.
    bool matches(const QString &pattern, QStringView text);

    bool contains(const QString &pattern) const;
    qsizetype size() const { return entries_.size(); }

    static QRegularExpression compile(const QString &pattern);

private:
    struct Entry {
        QString pattern;
        QRegularExpression expression;
    };
    // Insertion order is eviction order; 100 entries are scanned faster than they are hashed twice.
    QList<Entry> entries_;
};

} // namespace quillmarsh
