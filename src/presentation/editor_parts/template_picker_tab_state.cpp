/*
 * Loads an owner's templates of one kind from the store and offers them to the interface as maps.
 * Setting the kind or the owner only signals inputsChanged; the list follows at the next
 * loadTemplates, so both must be set before that call. Cards and selection share one index into
 * templates_, so a card's place leads to its record.
 */
#include "presentation/editor_parts/template_picker_tab_state.h"

#include "core/error_text.h"
#include "data/repositories/library_repository.h"
#include "data/services/database_service.h"

#include <QVariantMap>

namespace quillmarsh {

TemplatePickerTabState::TemplatePickerTabState(QObject *parent) : QObject(parent) {}

void TemplatePickerTabState::setTemplateKind(const QString &kind) {
    templateKind_ = kind;
    Q_EMIT inputsChanged();
}

void TemplatePickerTabState::setOwnerId(const QString &ownerId) {
    ownerId_ = ownerId;
    Q_EMIT inputsChanged();
}

bool TemplatePickerTabState::isConditionKind() const {
    return templateKind_ == QStringLiteral("condition");
}

void TemplatePickerTabState::loadTemplates() {
    loading_ = true;
    error_.reset();
    // Signalled before the store is read, so listeners first see the loading state without the old
    // error.
    Q_EMIT stateChanged();
    try {
        LibraryRepository library(DatabaseService::instance().store());
        // A query that throws never reaches the assignment, so the previous list stays in
        // templates_ beside the error.
        templates_ = isConditionKind() ? library.getConditionTemplates(ownerId_) : library.getActionTemplates(ownerId_);
    } catch (...) {
        error_ = errorText(std::current_exception());
    }
    // Reached after success and after a caught failure alike, so loading does not stay on.
    loading_ = false;
    Q_EMIT stateChanged();
}

QVariantList TemplatePickerTabState::cards() const {
    QVariantList cards;
    for (const Rule &record : templates_) {
        cards.append(templateCard(record));
    }
    return cards;
}

QVariantMap TemplatePickerTabState::templateCard(const Rule &record) {
    const bool isTemplate = record.kind == RuleKind::conditionTemplate || record.kind == RuleKind::actionTemplate;
    if (!isTemplate) {
        return {{QStringLiteral("name"), QStringLiteral("未知模板")},
                {QStringLiteral("description"), QString()},
                {QStringLiteral("isCondition"), true}};
    }
    return {{QStringLiteral("name"), record.name},
            {QStringLiteral("description"), record.description.value_or(QString())},
            {QStringLiteral("isCondition"), record.kind == RuleKind::conditionTemplate}};
}

QString TemplatePickerTabState::emptyTitle() const {
    return QStringLiteral("暂无") + (isConditionKind() ? QStringLiteral("条件") : QStringLiteral("动作")) +
           QStringLiteral("模板");
}

QString TemplatePickerTabState::emptyHint() const {
    return QStringLiteral("请先在「") + (isConditionKind() ? QStringLiteral("条件库") : QStringLiteral("动作库")) +
           QStringLiteral("」中创建模板");
}

void TemplatePickerTabState::select(int index) {
    // An index that no longer fits, such as one from a longer earlier list, is ignored.
    if (index >= 0 && index < templates_.size()) {
        Q_EMIT templateSelected(templates_.at(index));
    }
}

const Rule *TemplatePickerTabState::templateOf(QObject *picker, int index) {
    // The cast gives null for a null picker as well as for an object of another class.
    const auto *tab = qobject_cast<TemplatePickerTabState *>(picker);
    if (!tab || index < 0 || index >= tab->templates_.size()) {
        return nullptr;
    }
    // Points into the picker's own list: it must not be used after the next loadTemplates or after
    // the picker is gone. Copy the record to keep it longer.
    return &tab->templates_.at(index);
}

} // namespace quillmarsh
