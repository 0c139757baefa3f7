/*
 * Pins down how confirmation flags are read from JSON, written back, enforced and carried by an
 * ExecutionContext. A flag that is not granted makes require throw McpPolicyDeniedError, and the
 * named constructor decides which flags a run has: none for a dry run, all for the UI, and the
 * given ones for a normal run.
 */
#include "services/actions/action_error.h"
#include "services/actions/execution_context.h"

#include <gtest/gtest.h>

using namespace quillmarsh;
using Flag = McpExecutionConfirmations::Flag;

TEST(McpExecutionConfirmations, OnlyTheJsonBooleanTrueGrants) {
    // Null and an array are no objects, so they grant nothing instead of throwing.
    EXPECT_EQ(McpExecutionConfirmations::fromJson(nullptr), McpExecutionConfirmations::none());
    EXPECT_EQ(McpExecutionConfirmations::fromJson(nlohmann::json::array({true})),
              McpExecutionConfirmations::none());

    // The string "true" and the number 1 are not converted. Only allow_destructive holds a real
    // boolean true, so it alone is granted.
    const auto read = McpExecutionConfirmations::fromJson({{"allow_overwrite", "true"},
                                                           {"allow_cross_volume", 1},
                                                           {"allow_destructive", true},
                                                           {"allow_permanent_delete", nullptr},
                                                           {"allow_recycle_fallback", false}});
    // The flags are positional, in the key order of the JSON test below, so the third is
    // allow_destructive.
    EXPECT_EQ(read, (McpExecutionConfirmations{false, false, true, false, false}));
}

TEST(McpExecutionConfirmations, WritesTheFiveKeysInOrderAndReadsThemBack) {
    const McpExecutionConfirmations flags{true, false, true, false, true};
    // Comparing the dumped text pins the order of the keys as well as their values.
    EXPECT_EQ(flags.toJson().dump(), R"({"allow_overwrite":true,"allow_cross_volume":false,)"
                                     R"("allow_destructive":true,"allow_permanent_delete":false,)"
                                     R"("allow_recycle_fallback":true})");
    EXPECT_EQ(McpExecutionConfirmations::fromJson(flags.toJson()), flags);
}

TEST(McpExecutionConfirmations, RefusesWithThePolicyTextUnlessGranted) {
    const McpExecutionConfirmations none;
    // Caught by hand because two texts are checked: the bare message and the errorText form, which
    // puts "Exception: " in front.
    try {
        none.require(Flag::allowCrossVolume, "cross-volume move");
        FAIL() << "no refusal";
    } catch (const McpPolicyDeniedError &error) {
        EXPECT_EQ(error.message(), "MCP Policy Denied: cross-volume move requires allow_cross_volume=true");
        EXPECT_EQ(errorText(error),
                  "Exception: MCP Policy Denied: cross-volume move requires allow_cross_volume=true");
    }
    EXPECT_NO_THROW(McpExecutionConfirmations::all().require(Flag::allowPermanentDelete, "permanent delete"));
}

TEST(ExecutionContext, NamedConstructorsSetModeFlagsAndUid) {
    const ExecutionContext preview = ExecutionContext::dryRun();
    EXPECT_TRUE(preview.isDryRun());
    EXPECT_EQ(preview.mcpConfirmations(), McpExecutionConfirmations::none());
    EXPECT_FALSE(preview.uid().has_value());

    const ExecutionContext ui = ExecutionContext::uiExecution(QString("u-1"));
    EXPECT_FALSE(ui.isDryRun());
    EXPECT_EQ(ui.mcpConfirmations(), McpExecutionConfirmations::all());
    EXPECT_EQ(ui.uid(), QString("u-1"));

    const McpExecutionConfirmations granted{true, false, false, false, false};
    const ExecutionContext agent = ExecutionContext::normal(granted, std::nullopt);
    EXPECT_FALSE(agent.isDryRun());
    EXPECT_EQ(agent.mcpConfirmations(), granted);
    EXPECT_FALSE(agent.uid().has_value());
}
