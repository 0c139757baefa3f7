#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace quillmarsh {

// The confirmations an agent request grants; runs started in the interface grant all five.
struct McpExecutionConfirmations {
    enum class Flag {
        allowOverwrite,
        allowCrossVolume,
        allowDestructive,
        allowPermanentDelete,
        allowRecycleFallback
    };

    bool allow_overwrite = false;
    bool allow_cross_volume = false;
    bool allow_destructive = false;
    bool allow_permanent_delete = false;
    bool allow_recycle_fallback = false;

    static McpExecutionConfirmations all();
    static McpExecutionConfirmations none() { return {}; }

    // Strict on purpose: a flag is granted only by the JSON boolean true. A missing or non-object
    // value grants nothing, and so do null, "true" or 1.
    static McpExecutionConfirmations fromJson(const nlohmann::json &object);
    // Exactly the five keys, in declaration order.
    nlohmann::ordered_json toJson() const;

    bool granted(Flag flag) const;
    // The flag's JSON key, e.g. "allow_overwrite".
    static QString keyOf(Flag flag);
    // Raises McpPolicyDeniedError ("MCP Policy Denied: <what> requires <key>=true") unless granted.
    void require(Flag flag, const QString &what) const;

    friend bool operator==(const McpExecutionConfirmations &, const McpExecutionConfirmations &) = default;
};

} // namespace quillmarsh
