#pragma once

#include "data/presets/preset_catalog.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quillmarsh {

class Store;

// The chat applications' received-files folder under the documents folder: "WeChat Files",
// else "Tencent Files"; absent when neither is a folder. A status query that fails for another
// reason than a missing path counts as no folder, with a warning line, so that it never stops a
// sign-in.
std::optional<QString> detectChatFileFolder(const QString &documentsFolder);

// Creates the records every installation and every user starts with, and repairs the shared
// built-in protection rules. Texts follow the operating system's locale, read at every seed.
// Each seed reads outside a transaction and writes, when it writes at all, in one transaction.
class PresetSeeder {
public:
    using LocaleName = std::function<QString()>;
    using FolderLookup = std::function<preset_catalog::PresetFolders()>;

    explicit PresetSeeder(Store &store, LocaleName localeName = defaultLocaleName(),
                          FolderLookup folders = defaultFolders());

    // Creates missing built-in protection rules; a stored one that lost its level or gained an
    // owner is restored to the built-in rule (level, no owner, target, type, nature), keeping its
    // switched-off or deleted state, description and times.
    QCoro::Task<void> seedWatchdogRulesForUser();
    // Creates those of the user's five preset rules that were never stored.
    QCoro::Task<void> seedPresetRulesForUser(QString uid);
    // Stores all eleven condition templates anew unless all eleven are stored (deleted or not).
    QCoro::Task<void> seedConditionTemplatesForUser(QString uid);
    // Stores all seven action templates anew unless all seven are stored (deleted or not).
    QCoro::Task<void> seedActionTemplatesForUser(QString uid);

    // The platform's locale name and folders (desktop, downloads, chat folder under documents).
    static LocaleName defaultLocaleName();
    static FolderLookup defaultFolders();

private:
    preset_catalog::PresetLanguage language() const;
    void seedTemplates(const QString &uid, RuleKind kind, const QStringList &keys, const QString &what,
                       const std::function<QList<Rule>()> &build);

    Store &store_;
    LocaleName localeName_;
    FolderLookup folders_;
};

} // namespace quillmarsh
