/*
 * Describes rules to the store, together with the condition and action items that are kept inside
 * other records. The items have an EmbeddedCodec with fields alone, whose names are keys of an
 * embedded object; Rule has a RecordCodec with a table, columns and indexes. Renaming a key
 * therefore touches data inside a stored value, which no column change would reach.
 */
#pragma once

#include "data/models/rule.h"
#include "data/services/store/codecs/record_codec.h"
#include "data/services/store/codecs/stored_value.h"

#include <array>

namespace quillmarsh::storage {

template <> struct EmbeddedCodec<ConditionItem> {
    // The stored key is "operator" while the member carries an underscore, because the bare word
    // is a C++ keyword. The two spellings are independent, so the key must stay even if the member
    // is renamed.
    static constexpr auto fields =
        std::make_tuple(field("type", &ConditionItem::type), field("operator", &ConditionItem::operator_),
                        field("value", &ConditionItem::value), field("label", &ConditionItem::label));
};

template <> struct EmbeddedCodec<ActionItem> {
    // "type" is a key of condition items as well; the two do not clash, as each name counts only
    // within its own object.
    static constexpr auto fields = std::make_tuple(
        field("type", &ActionItem::type), field("destination", &ActionItem::destination),
        field("conflictStrategy", &ActionItem::conflictStrategy),
        field("renameTemplate", &ActionItem::renameTemplate), field("params", &ActionItem::params));
};

template <> struct RecordCodec<Rule> {
    static constexpr const char *table = "Rule";
    // conditions, conditionsJson and conditionsFormatVersion are separate columns, and this codec
    // derives none of them from another: each is stored as the Rule holds it.
    static constexpr auto fields = std::make_tuple(
        field("uuid", &Rule::uuid), field("uid", &Rule::uid), field("name", &Rule::name),
        field("description", &Rule::description), field("kind", &Rule::kind),
        field("isEnabled", &Rule::isEnabled), field("isDeleted", &Rule::isDeleted),
        field("createdAt", &Rule::createdAt), field("updatedAt", &Rule::updatedAt),
        field("isSystemRule", &Rule::isSystemRule), field("matchMode", &Rule::matchMode),
        field("triggers", &Rule::triggers), field("sourceDirs", &Rule::sourceDirs),
        field("sourceDirsMeta", &Rule::sourceDirsMeta), field("conditions", &Rule::conditions),
        field("conditionsJson", &Rule::conditionsJson),
        field("conditionsFormatVersion", &Rule::conditionsFormatVersion), field("actions", &Rule::actions),
        field("priority", &Rule::priority), field("notifyOnError", &Rule::notifyOnError),
        field("notifyOnSuccess", &Rule::notifyOnSuccess),
        field("playSoundOnSuccess", &Rule::playSoundOnSuccess),
        field("debounceSeconds", &Rule::debounceSeconds), field("triggerMode", &Rule::triggerMode),
        field("scheduleConfig", &Rule::scheduleConfig), field("lastScheduledAt", &Rule::lastScheduledAt),
        field("target", &Rule::target), field("watchdogType", &Rule::watchdogType),
        field("watchdogNature", &Rule::watchdogNature), field("watchdogLevel", &Rule::watchdogLevel),
        field("extensions", &Rule::extensions));
    // uuid is unique without regard to uid or isDeleted. A row with isDeleted set still occupies
    // its uuid, so storing another rule under that uuid replaces the row instead of adding a
    // second one. The uid index serves the removal of one user's rules.
    static constexpr std::array indexes = {
        StoreIndex{"Rule_uuid", "\"uuid\"", true},
        StoreIndex{"Rule_uid", "\"uid\""},
        StoreIndex{"Rule_isDeleted", "\"isDeleted\""},
    };
};

} // namespace quillmarsh::storage
