// The short condition and action forms of "auto-rules.create", their warnings, and the JSON lists.
#include "services/cli/handler/cli_command_handler.h"
#include "services/tool_models/mcp_tool_exception.h"

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using Json = CliCommandHandler::Json;

TEST(CliRuleRequestParsing, ShortConditionsKeepValuesWithCommasAndMapTheirPrefixes) {
    // A part without a prefix belongs to the value before it, so "png" joins "jpg" in the first
    // case; at the very start it is a file name, as "report" in the second. A leading sign is
    // taken off the value and picks the operator according to the type: ">" means greaterThan for
    // a size but after for a time, and "=" means equals. An empty prefix leaves ":x" whole as a
    // file name, and an unknown one such as "other" becomes the type itself.
    const struct {
        const char *text;
        const char *conditions;
    } cases[] = {
        {"ext:jpg,png,name:report",
         R"([{"type":"extensionFilter","op":"contains","value":"jpg,png"},{"type":"fileNameMatch","op":"contains","value":"report"}])"},
        {"report,ext:pdf",
         R"([{"type":"fileNameMatch","op":"contains","value":"report"},{"type":"extensionFilter","op":"contains","value":"pdf"}])"},
        {"size:>10MB,mtime:<7d,ctime:>2024-01-01,name:=a.txt",
         R"([{"type":"fileSizeCheck","op":"greaterThan","value":"10MB"},{"type":"modifiedTimeCheck","op":"before","value":"7d"},)"
         R"({"type":"creationTimeCheck","op":"after","value":"2024-01-01"},{"type":"fileNameMatch","op":"equals","value":"a.txt"}])"},
        {":x,other:y", R"([{"type":"fileNameMatch","op":"contains","value":":x"},{"type":"other","op":"contains","value":"y"}])"},
        {"", "[]"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CliCommandHandler::_parseSimpleConditions(QString::fromUtf8(c.text)), Json::parse(c.conditions))
            << c.text;
    }
}

TEST(CliRuleRequestParsing, AShortActionIsAlwaysOneAction) {
    // Unlike in conditions, a comma does not divide anything: "copy:/a,/b" has the single
    // destination "/a,/b". Without a colon there is no destination key, an unknown word is kept as
    // the type, and the empty text gives no action at all.
    const struct {
        const char *text;
        const char *actions;
    } cases[] = {
        {"move:/home/me/Sorted", R"([{"type":"moveFile","destination":"/home/me/Sorted"}])"},
        {"copy:/a,/b", R"([{"type":"copyFile","destination":"/a,/b"}])"},
        {"delete", R"([{"type":"deleteFile"}])"},
        {"rename:{FileName}", R"([{"type":"renameFile","destination":"{FileName}"}])"},
        {"shred:/x", R"([{"type":"shred","destination":"/x"}])"},
        {"", "[]"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CliCommandHandler::_parseSimpleActions(QString::fromUtf8(c.text)), Json::parse(c.actions)) << c.text;
    }
}

TEST(CliRuleRequestParsing, WarnsOfPartsWithoutATypePrefix) {
    // The warnings look at each part between commas, so "png" is reported although it follows
    // "ext:jpg", while " Name " is not. Those for conditions come before those for actions.
    const Json request = Json::parse(R"({"condition":"ext:jpg,png, Name ,report","action":"move,copy:/x"})");
    EXPECT_EQ(CliCommandHandler::_collectCreateWarnings(request),
              (QStringList{"Condition \"png\" has no type prefix (e.g. \"ext:jpg\"). Treated as filename match.",
                           "Condition \"report\" has no type prefix (e.g. \"ext:jpg\"). Treated as filename match.",
                           "Action \"move\" has no type prefix (e.g. \"move:C:/Target\"). May not work as expected."}));
}

TEST(CliRuleRequestParsing, JsonListsComeFromListsOrArrayTextsOnly) {
    EXPECT_EQ(CliCommandHandler::_parseJsonArray(Json::parse(R"([{"a":1}])")), Json::parse(R"([{"a":1}])"));
    EXPECT_EQ(CliCommandHandler::_parseJsonArray(Json("[1]")), Json::parse("[1]"));
    // Empty text, null and a number count as no list and give an empty array; text that parses to
    // something else, or not at all, throws.
    for (const Json &nothing : {Json(""), Json(nullptr), Json(3)}) {
        EXPECT_EQ(CliCommandHandler::_parseJsonArray(nothing), Json::array());
    }
    try {
        CliCommandHandler::_parseJsonArray(Json(R"({"type":"name"})"));
        // FAIL() returns from the test instead of throwing, so the catch below cannot hide a
        // missing exception.
        FAIL();
    } catch (const McpToolException &error) {
        EXPECT_EQ(error.code(), "INVALID_JSON");
        EXPECT_EQ(error.message(), "Expected a JSON array");
    }
    try {
        CliCommandHandler::_parseJsonArray(Json("[oops"));
        FAIL();
    } catch (const McpToolException &error) {
        EXPECT_TRUE(error.message().startsWith("Failed to parse JSON: "));
    }
    // The JSON option wins over the short form; the underscore spelling stands in for it.
    EXPECT_EQ(CliCommandHandler::_resolveActions(Json::parse(R"({"actions_json":"[]","action":"move:/x"})")),
              Json::array());
    // No value at all, which differs from the empty array above: an empty short form counts as not
    // given.
    EXPECT_EQ(CliCommandHandler::_resolveConditions(Json::parse(R"({"condition":""})")), std::nullopt);
}

TEST(CliRuleRequestParsing, BooleansAndSubfolderKeys) {
    EXPECT_TRUE(CliCommandHandler::_parseBool(Json(true)));
    EXPECT_TRUE(CliCommandHandler::_parseBool(Json("true")));
    // Nothing but true and the exact text "true" counts as yes, so 1 and "yes" are both no.
    for (const Json &no : {Json("yes"), Json(1), Json(nullptr), Json(false)}) {
        EXPECT_FALSE(CliCommandHandler::_parseBool(no));
    }
    // The presence of the key decides, not its value: even false turns subfolders off.
    EXPECT_FALSE(CliCommandHandler::_parseIncludeSubfolders(Json::parse(R"({"no-subfolders":false})")));
    EXPECT_TRUE(CliCommandHandler::_parseIncludeSubfolders(Json::object()));
}

} // namespace
} // namespace quillmarsh
