#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace quillmarsh {

// The options of one command line in the order they were first given; a flag has the empty
// value, and an option given twice keeps its first place and its last value.
class CliOptions {
public:
    void set(const QString &name, const QString &value);
    bool has(const QString &name) const;
    // The value, or the empty text when the option is absent.
    QString value(const QString &name) const;
    const QList<std::pair<QString, QString>> &entries() const { return entries_; }

private:
    qsizetype indexOf(const QString &name) const;

    QList<std::pair<QString, QString>> entries_;
};

} // namespace quillmarsh
