/*
 * Finds the first problem in a set of options and returns its message, without printing or
 * changing anything. Names holding an equals sign are looked for first, across all options, then
 * the groups of which only one member may be given.
 */
#include "services/cli/cli_option_conflicts.h"

#include <QStringList>

namespace quillmarsh {

namespace {

// The names path, paths and all become "--path, --paths and --all". The list must not be empty,
// since takeLast() needs an element; both callers pass at least two names.
QString joinedOptions(const QStringList &names) {
    QStringList options;
    for (const QString &name : names) {
        options << QStringLiteral("--") + name;
    }
    const QString last = options.takeLast();
    return options.isEmpty() ? last : options.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// The options of the group that were given.
QStringList givenOf(const CliOptions &options, const QStringList &group) {
    QStringList given;
    for (const QString &name : group) {
        if (options.has(name)) {
            given << name;
        }
    }
    return given;
}

} // namespace

std::optional<QString> conflictingOptions(const CliOptions &options) {
    for (const auto &[name, value] : options.entries()) {
        const qsizetype equals = name.indexOf(u'=');
        if (equals >= 0) {
            // The split is at the first equals sign: the name "name=a=b" gives the advice "--name
            // a=b".
            return QStringLiteral("Option --%1 is not understood: write an option's value after a space, as in --%2 %3")
                .arg(name, name.left(equals), name.mid(equals + 1));
        }
    }
    const QStringList exclusive[] = {
        {QStringLiteral("action"), QStringLiteral("actions-json")},
        {QStringLiteral("condition"), QStringLiteral("conditions-json")},
        {QStringLiteral("enable"), QStringLiteral("disable")},
        {QStringLiteral("path"), QStringLiteral("paths"), QStringLiteral("all")},
    };
    for (const QStringList &group : exclusive) {
        const QStringList given = givenOf(options, group);
        if (given.size() > 1) {
            return QStringLiteral("Options %1 cannot be used together: give only one of %2")
                .arg(joinedOptions(given), joinedOptions(group));
        }
    }
    return std::nullopt;
}

} // namespace quillmarsh
