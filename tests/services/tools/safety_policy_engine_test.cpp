/*
 * Checks which steps SafetyPolicyEngine lets through, which confirmation flags it asks for, and
 * when its relocation breaker refuses a move. Small builders make preview steps, evaluate weighs
 * them against the granted flags and a workspace id, and assertExecutable turns a refused
 * evaluation into an McpToolException. The relocation tests must call recordExecution first,
 * because evaluate compares a move with those recorded before it. Time comes from a field of the
 * fixture, so the tests cross the window by adding milliseconds instead of sleeping.
 */
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/safety_policy_engine.h"

#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

using Flags = McpExecutionConfirmations;

// Without a target the step has no target path at all, which is a case of its own: such a move is
// not recorded as a relocation.
McpActionPreviewStep step(const QString &type, const QString &source = "/ws/a.txt",
                          std::optional<QString> target = std::nullopt) {
    McpActionPreviewStep s;
    s.actionType = type;
    s.sourcePath = source;
    s.targetPath = std::move(target);
    return s;
}

// The two booleans feed separate rules: willOverwrite leads to allow_overwrite and isDestructive
// to allow_destructive, so a caller has to grant both.
McpActionPreviewStep overwritingCopy() {
    McpActionPreviewStep s = step("copyFile", "/ws/a.txt", QString("/ws/out/a.txt"));
    s.willOverwrite = true;
    s.isDestructive = true;
    return s;
}

// The mode picks the second rule that matches: "recycle" brings in the recycle fallback breaker,
// "permanent" the permanent delete confirmation.
McpActionPreviewStep deletion(const QString &mode) {
    McpActionPreviewStep s = step("deleteFile");
    s.isDestructive = true;
    s.deleteMode = mode;
    return s;
}

// Flattens each match to "id=outcome", so that one list comparison checks which rules matched, in
// what order and how each ended.
QStringList ids(const McpPolicyEvaluation &evaluation) {
    QStringList out;
    for (const McpPolicyRuleMatch &match : evaluation.matchedRules) {
        out << match.id + "=" + match.outcome;
    }
    return out;
}

class SafetyPolicyEngineTest : public ::testing::Test {
protected:
    int64_t nowMs = 1'000'000;
    // The lambda reads nowMs at each call, so adding to the field moves the engine's clock. The
    // field is declared first and is therefore initialized before the engine is built.
    SafetyPolicyEngine engine{[this] { return nowMs; }};
};

} // namespace

TEST_F(SafetyPolicyEngineTest, NoStepsAreAllowedAtLowRiskWithoutConfirmation) {
    const McpPolicyEvaluation e = engine.evaluate(Flags::none(), {}, "ws");
    EXPECT_TRUE(e.allowed);
    EXPECT_EQ(e.decision, "allow");
    EXPECT_EQ(e.riskLevel, "low");
    EXPECT_EQ(e.enforcementMode, "enforced");
    EXPECT_FALSE(e.requiresConfirmation);
    EXPECT_TRUE(e.matchedRules.empty());
    EXPECT_TRUE(e.toJson()["reason"].is_null());

    // Creating a folder raises the risk to medium yet needs no flag, so risk above low does not by
    // itself mean that confirmation is required.
    const McpPolicyEvaluation plain = engine.evaluate(Flags::none(), {step("createDir")}, "ws");
    EXPECT_TRUE(plain.allowed);
    EXPECT_EQ(plain.riskLevel, "medium");
    EXPECT_FALSE(plain.requiresConfirmation);
}

TEST_F(SafetyPolicyEngineTest, EachGuardedStepIsDeniedWithoutItsFlagsAndAllowedWithThem) {
    struct Case {
        const char *name;
        McpActionPreviewStep step;
        // Compared as an ordered list: an overwrite must name allow_overwrite before
        // allow_destructive.
        QStringList missing;
        QStringList matchesDenied;
        QStringList matchesGranted;
    };
    McpActionPreviewStep crossVolume = step("moveFile", "/ws/a", QString("/mnt/a"));
    crossVolume.isCrossVolume = true;
    McpActionPreviewStep readOnly = step("forceRemoveReadOnly");
    readOnly.isDestructive = true;
    // An overwriting copy matches the recycle fallback breaker just as a recycle delete does. The
    // attribute change is destructive too but matches only the general rule, so isDestructive
    // alone does not bring the breaker in.
    const std::vector<Case> cases = {
        {"overwrite",
         overwritingCopy(),
         {"allow_overwrite", "allow_destructive"},
         {"overwrite-write-confirmation=triggered", "destructive-action-confirmation=triggered",
          "recycle-delete-fallback-default-breaker=triggered"},
         {"overwrite-write-confirmation=acknowledged", "destructive-action-confirmation=acknowledged",
          "recycle-delete-fallback-default-breaker=acknowledged"}},
        {"cross volume",
         crossVolume,
         {"allow_cross_volume"},
         {"cross-volume-move-confirmation=triggered"},
         {"cross-volume-move-confirmation=acknowledged"}},
        {"recycle delete",
         deletion("recycle"),
         {"allow_destructive"},
         {"destructive-action-confirmation=triggered", "recycle-delete-fallback-default-breaker=triggered"},
         {"destructive-action-confirmation=acknowledged",
          "recycle-delete-fallback-default-breaker=acknowledged"}},
        {"permanent delete",
         deletion("permanent"),
         {"allow_destructive", "allow_permanent_delete"},
         {"destructive-action-confirmation=triggered", "permanent-delete-confirmation=triggered"},
         {"destructive-action-confirmation=acknowledged", "permanent-delete-confirmation=acknowledged"}},
        {"attributes",
         readOnly,
         {"allow_destructive"},
         {"destructive-action-confirmation=triggered"},
         {"destructive-action-confirmation=acknowledged"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same step is judged twice, with no flags and then with all of them, so the flags
        // alone account for the different answers.
        const McpPolicyEvaluation denied = engine.evaluate(Flags::none(), {c.step}, "ws");
        EXPECT_FALSE(denied.allowed);
        EXPECT_EQ(denied.decision, "deny");
        EXPECT_EQ(denied.riskLevel, "blocked");
        EXPECT_TRUE(denied.requiresConfirmation);
        EXPECT_EQ(denied.requiredFlags, c.missing);
        EXPECT_EQ(ids(denied), c.matchesDenied);
        const ToolJson reason = denied.toJson()["reason"];
        EXPECT_EQ(reason["code"], "Err_PolicyDenied");
        EXPECT_EQ(reason["details"]["rule_set_version"], "mcp-policy-v1");
        EXPECT_EQ(reason["details"]["missing_flags"].size(), static_cast<size_t>(c.missing.size()));

        // Granted flags do not silence the rules: they still match, as "acknowledged" instead of
        // "triggered". requiresConfirmation stays true because the step is of a kind that needs
        // it, while requiredFlags is empty because nothing is missing.
        const McpPolicyEvaluation allowed = engine.evaluate(Flags::all(), {c.step}, "ws");
        EXPECT_TRUE(allowed.allowed);
        EXPECT_EQ(allowed.riskLevel, "high");
        EXPECT_TRUE(allowed.requiresConfirmation);
        EXPECT_TRUE(allowed.requiredFlags.isEmpty());
        EXPECT_EQ(ids(allowed), c.matchesGranted);
    }
}

TEST_F(SafetyPolicyEngineTest, RecycleFallbackOnlyChangesTheReviewAndWarnsOnceAndFlagsAreListedOnce) {
    // allow_destructive is enough for a recycle delete. The fallback flag is not demanded; it only
    // changes what the review says will happen if recycling fails.
    Flags destructiveOnly;
    destructiveOnly.allow_destructive = true;
    const McpPolicyEvaluation reviewed = engine.evaluate(destructiveOnly, {deletion("recycle")}, "ws");
    EXPECT_TRUE(reviewed.allowed);
    EXPECT_EQ(reviewed.matchedRules.back().summary,
              "Recycle failure will block by default; silent permanent delete will not occur.");
    EXPECT_TRUE(reviewed.warnings.isEmpty());

    Flags withFallback = destructiveOnly;
    withFallback.allow_recycle_fallback = true;
    // Two identical deletions show that the warning is given per request and not per step.
    const McpPolicyEvaluation twice =
        engine.evaluate(withFallback, {deletion("recycle"), deletion("recycle")}, "ws");
    EXPECT_EQ(twice.matchedRules.back().summary, "Recycle failure fallback to permanent delete is allowed.");
    EXPECT_EQ(twice.warnings.size(), 1);

    // Both steps lack the same flag, which is listed once, while operations still holds an entry
    // for each step.
    const McpPolicyEvaluation denied =
        engine.evaluate(Flags::none(), {deletion("recycle"), deletion("recycle")}, "ws");
    EXPECT_EQ(denied.requiredFlags, QStringList{"allow_destructive"});
    EXPECT_EQ(denied.operations.size(), 2u);
}

TEST_F(SafetyPolicyEngineTest, AssertExecutableRaisesTheReasonWithThePolicyFirstInItsDetails) {
    EXPECT_NO_THROW(engine.assertExecutable(engine.evaluate(Flags::none(), {}, "ws")));
    const McpPolicyEvaluation denied = engine.evaluate(Flags::none(), {deletion("permanent")}, "ws");
    try {
        engine.assertExecutable(denied);
        FAIL() << "no exception";
    } catch (const McpToolException &error) {
        EXPECT_EQ(error.statusCode(), 403);
        EXPECT_EQ(error.code(), "Err_PolicyDenied");
        EXPECT_EQ(error.message(),
                  "This request contains high-risk actions and requires explicit confirmation to proceed.");
        // The expected keys are not in alphabetical order, so this comparison also pins the order
        // in which the details are written.
        std::vector<std::string> keys;
        for (const auto &[key, value] : error.details().items()) {
            keys.push_back(key);
        }
        EXPECT_EQ(keys, (std::vector<std::string>{"policy", "missing_flags", "rule_set_version"}));
        EXPECT_EQ(error.details()["policy"], denied.toJson());
    }

    // A default-constructed evaluation is refused as well. It brings no reason of its own, so the
    // exception carries the general code and message.
    McpPolicyEvaluation bare;
    try {
        engine.assertExecutable(bare);
        FAIL() << "no exception";
    } catch (const McpToolException &error) {
        EXPECT_EQ(error.code(), "Err_PolicyDenied");
        EXPECT_EQ(error.message(), "Action rejected by local policy engine.");
    }
}

TEST_F(SafetyPolicyEngineTest, AReverseRelocationTripsTheBreakerForFiveSecondsOnTheMonotonicClock) {
    const McpActionPreviewStep forth = step("moveFile", "/ws/In/x.txt", QString("/ws/Out/x.txt"));
    // Recorded under "WS-1" but looked up as "ws-1" below: the workspace id is matched without
    // regard to case.
    engine.recordExecution({forth}, "req-1", "WS-1");

    // The same move again is no reverse.
    EXPECT_TRUE(engine.evaluate(Flags::none(), {forth}, "ws-1").allowed);

    // The way back is a rename instead of a move and spells the paths in another case, and it
    // still counts as the reverse.
    const McpActionPreviewStep back = step("renameFile", "/ws/out/X.TXT", QString("/ws/in/x.txt"));
    // Lands exactly on the end of the window, which still belongs to it.
    nowMs += SafetyPolicyEngine::kRelocationWindowMs;
    // Every flag is granted and the step is refused all the same. requiresConfirmation is false
    // because no confirmation could open the breaker, and the harmless createDir in front does not
    // hide the reverse move behind it.
    const McpPolicyEvaluation tripped = engine.evaluate(Flags::all(), {step("createDir"), back}, "ws-1");
    EXPECT_FALSE(tripped.allowed);
    EXPECT_EQ(tripped.riskLevel, "blocked");
    EXPECT_FALSE(tripped.requiresConfirmation);
    EXPECT_EQ(tripped.operations.size(), 2u);
    ASSERT_EQ(tripped.matchedRules.size(), 1u);
    // The details describe the earlier move with its paths as they were recorded, not in the form
    // used for matching.
    const ToolJson match = tripped.matchedRules[0].toJson();
    EXPECT_EQ(match["id"], "reverse-relocate-circuit-breaker");
    EXPECT_EQ(match["outcome"], "tripped");
    EXPECT_EQ(match["details"]["previous_request_id"], "req-1");
    EXPECT_EQ(match["details"]["old_path"], "/ws/In/x.txt");
    EXPECT_EQ(match["details"]["new_path"], "/ws/Out/x.txt");
    EXPECT_TRUE(QString::fromStdString(match["details"]["previous_timestamp"]).endsWith('Z'));
    try {
        engine.assertExecutable(tripped);
        FAIL() << "no exception";
    } catch (const McpToolException &error) {
        // A code different from Err_PolicyDenied lets a caller tell a tripped breaker from missing
        // flags.
        EXPECT_EQ(error.code(), "Err_PolicyCircuitOpen");
        EXPECT_EQ(error.details()["rule_id"], "reverse-relocate-circuit-breaker");
    }

    // Another workspace is not affected; one millisecond past the window the record is gone.
    EXPECT_TRUE(engine.evaluate(Flags::all(), {back}, "ws-2").allowed);
    // The ws-2 check above ran while the record was still inside its window, so only the workspace
    // can explain why it passed.
    nowMs += 1;
    EXPECT_TRUE(engine.evaluate(Flags::all(), {back}, "ws-1").allowed);
    EXPECT_EQ(engine.relocationCount(), 0);
}

TEST_F(SafetyPolicyEngineTest, KeepsTheNewest128RelocationsAndOnlyMovesAndRenamesThatChangeThePath) {
    // None of these three is a relocation: a copy leaves its source in place, the second step
    // moves a path onto itself, and the third has no target.
    engine.recordExecution({step("copyFile", "/a", QString("/b")), step("moveFile", "/a", QString("/a")),
                            step("moveFile", "/a")},
                           "r", "ws");
    EXPECT_EQ(engine.relocationCount(), 0);

    // Runs one past the limit, with i from 0 to 128, so 129 moves are recorded and only number 0
    // is pushed out. The clock stands still, so none of them can have expired instead.
    for (int i = 0; i < SafetyPolicyEngine::kMaxRelocationRecords + 1; ++i) {
        engine.recordExecution({step("moveFile", QString("/in/%1").arg(i), QString("/out/%1").arg(i))}, "r",
                               "ws");
    }
    EXPECT_EQ(engine.relocationCount(), SafetyPolicyEngine::kMaxRelocationRecords);
    EXPECT_FALSE(engine.hasRelocation("ws", "/in/0", "/out/0"));
    EXPECT_TRUE(engine.hasRelocation("ws", "/in/1", "/out/1"));
    EXPECT_TRUE(engine.hasRelocation("ws", "/in/128", "/out/128"));

    // Recording a known key again refreshes it in place: the oldest is still dropped first.
    engine.recordExecution({step("moveFile", "/in/1", QString("/out/1"))}, "r2", "ws");
    // Recording /in/1 again did not move it to the back of the queue, so this new key pushes it
    // out and /in/2 stays.
    engine.recordExecution({step("moveFile", "/in/x", QString("/out/x"))}, "r", "ws");
    EXPECT_FALSE(engine.hasRelocation("ws", "/in/1", "/out/1"));
    EXPECT_TRUE(engine.hasRelocation("ws", "/in/2", "/out/2"));
}

TEST_F(SafetyPolicyEngineTest, ARelocationRecordedAgainCountsItsWindowFromTheLastRecording) {
    const McpActionPreviewStep forth = step("moveFile", "/ws/in/a", QString("/ws/out/a"));
    const McpActionPreviewStep back = step("moveFile", "/ws/out/a", QString("/ws/in/a"));
    engine.recordExecution({forth}, "first", "ws");
    nowMs += 3000;
    engine.recordExecution({forth}, "second", "ws");
    // Now 5001 ms after the first recording but 2001 ms after the second. Counted from the first,
    // the record would have expired and the reverse move would pass.
    nowMs += 2001;
    const McpPolicyEvaluation tripped = engine.evaluate(Flags::all(), {back}, "ws");
    ASSERT_FALSE(tripped.allowed);
    EXPECT_EQ(tripped.matchedRules[0].toJson()["details"]["previous_request_id"], "second");
    // 2001 + 3000 = 5001 ms after the second recording, one past the window, so the way back is
    // open again.
    nowMs += 3000;
    EXPECT_TRUE(engine.evaluate(Flags::all(), {back}, "ws").allowed);
    EXPECT_EQ(engine.relocationCount(), 0);
}
