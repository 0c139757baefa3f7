// The command line as a script sees it: the real executable against a window process that
// records the requests it is sent (after their secret is checked and taken off).
#include "services/cli/cli_ipc_server.h"
#include "support/await_task.h"
#include "support/host_process.h"
#include "support/test_environment.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

using namespace quillmarsh;
using namespace std::chrono_literals;
using cli_ipc::Json;

namespace {

// Shared by the server's handler and the tests for the whole run of the program. cli() empties
// requests before each run, and a test that changes answer has to put the default back for the
// tests after it.
struct Recorder {
    // Requests as compact text rather than as parsed objects, so that the tests can check the
    // order of the keys as well.
    std::vector<std::string> requests;
    // The text of the answer the window process gives; its "command" is answered after 6 s for "slow".
    QByteArray answer = R"({"ok":true,"data":{}})";
    // Counts the slow requests whose sleep is over, which lets a test wait until no handler is
    // left suspended.
    int slowAnswered = 0;
    std::unique_ptr<CliIpcServer> server;
};

Recorder &recorder() {
    static Recorder r;
    // The server is stored before it is started, so when the handler calls recorder() it finds it
    // set and does not build a second one.
    if (!r.server) {
        r.server = std::make_unique<CliIpcServer>([](Json request) -> QCoro::Task<JsonText> {
            // Recorded before the sleep, so a request shows up even when its sender gives up
            // waiting.
            recorder().requests.push_back(request.dump());
            // The uuid picks the slow path and not the command, so whatever command sends --uuid
            // can be made slow.
            if (request.value("uuid", "") == "slow") {
                co_await QCoro::sleepFor(6500ms); // longer than the 5 s of ordinary requests
                ++recorder().slowAnswered;
            }
            // The text goes out as it stands, without being parsed;
            // PrintsTheAnswerAsReceivedAndExitsByItsOk depends on that.
            co_return JsonText::ofWritten(recorder().answer);
        });
        test::awaitTask(r.server->start());
    }
    return r;
}

// What one run of the command line left behind: its exit code, what it printed, and the requests
// that reached the recorder meanwhile.
struct Outcome {
    int exitCode;
    std::string out;
    std::vector<std::string> sent;
};

Outcome cli(const QStringList &arguments, const QString &workingFolder = {}) {
    // Also starts the server if nothing has yet, so it listens before the program runs. The list
    // is emptied here and copied after the run, so sent holds the requests of this one run.
    recorder().requests.clear();
    const test::HostRun run =
        test::runHost(arguments, QProcessEnvironment::systemEnvironment(), workingFolder);
    return {run.exitCode, run.out.toStdString(), recorder().requests};
}

QStringList args(const char *line) {
    // Splits at spaces and knows no quoting. An argument that contains a space, such as "中文 x",
    // has to be given as a QStringList instead.
    return QString::fromUtf8(line).split(' ', Qt::SkipEmptyParts);
}

// What --confirm expands to for auto-rules create, update, toggle and the execution on a single
// path. The order of these keys is part of what the tests compare.
const char *kAll = R"({"allow_overwrite":true,"allow_cross_volume":true,"allow_destructive":true,)"
                   R"("allow_permanent_delete":true,"allow_recycle_fallback":true})";

std::string withAll(std::string json) {
    // Replaces the closing brace with the confirmations as the last key, so {"a":1} becomes
    // {"a":1,"confirmations":{...}}. The object given must not be empty, because a comma comes
    // first.
    return json.substr(0, json.size() - 1) + ",\"confirmations\":" + kAll + "}";
}

} // namespace

// Whole texts are compared, so the order of keys counts. The create commands have a fixed order:
// --description typed first still comes after the actions. The update commands put uuid first and
// the other options as typed, so "--type file --target" gives type, then target. When two options
// share a key, the place of the first is kept with the value of --conditions-json: "--json J
// --logic OR --conditions-json C" sends json "C", then logic.
TEST(CliRunner, SendsTheRequestOfEachCommandWithItsKeysInOrder) {
    recorder();
    // Values that are missing or unusable still give a defined request. "--limit many" is no
    // number and falls back to 10, and "--id x" becomes 0. An option left out may appear as null,
    // as path does in preview. One without a value is sent as the empty text, as --extra is, or as
    // "true" for list --enabled and watchdog --disable. A repeated option keeps its last value,
    // and "a,,b" keeps its empty middle part.
    const struct {
        QStringList arguments;
        // --confirm leaves different traces here. The delete, rollback and watchdog commands send
        // "confirm":true, the cases built with withAll() send the whole confirmations object, and
        // execute-batch and execute-all send nothing about it.
        std::string request;
    } cases[] = {
        {args("auto-rules list"), R"({"command":"auto-rules.list","enabled":null})"},
        {args("auto-rules list --enabled"), R"({"command":"auto-rules.list","enabled":"true"})"},
        {args("auto-rules show --uuid u1"), R"({"command":"auto-rules.show","uuid":"u1"})"},
        {args("auto-rules create --name N --source /d --condition ext:jpg --action move:/p"),
         R"({"command":"auto-rules.create","name":"N","source":"/d","trigger":"onCreated","schedule":null,)"
         R"("enabled":false,"condition":"ext:jpg","action":"move:/p"})"},
        {args("auto-rules create --description D --enable --no-subfolders --actions-json [] --trigger "
              "onModified "
              "--schedule x --conditions-json [] --name N --source /d --include-subfolders --confirm"),
         withAll(
             R"({"command":"auto-rules.create","name":"N","source":"/d","trigger":"onModified","schedule":"x",)"
             R"("enabled":true,"no-subfolders":"","conditions-json":"[]","actions-json":"[]","description":"D"})")},
        {args("auto-rules update --name A --uuid u --confirm --source /s --extra"),
         withAll(R"({"command":"auto-rules.update","uuid":"u","name":"A","source":"/s","extra":""})")},
        {args("auto-rules delete --uuid u --confirm"),
         R"({"command":"auto-rules.delete","uuid":"u","confirm":true})"},
        {args("auto-rules toggle --uuid u --disable"),
         R"({"command":"auto-rules.toggle","uuid":"u","enabled":false})"},
        {args("auto-rules toggle --uuid u --enable --confirm"),
         withAll(R"({"command":"auto-rules.toggle","uuid":"u","enabled":true})")},
        {args("auto-rules reorder --uuids a,,b"), R"({"command":"auto-rules.reorder","uuids":["a","","b"]})"},
        {args("auto-rules preview --uuid u"), R"({"command":"auto-rules.preview","uuid":"u","path":null})"},
        {args("auto-rules preview --uuid u --path /x/y.jpg"),
         R"({"command":"auto-rules.preview","uuid":"u","path":"/x/y.jpg"})"},
        {args("auto-rules execute --uuid u --confirm --paths /b,/c"),
         R"({"command":"auto-rules.execute-batch","uuid":"u","paths":["/b","/c"]})"},
        {args("auto-rules execute --uuid u --confirm --all"), R"({"command":"auto-rules.execute-all","uuid":"u"})"},
        {args("auto-rules execute --uuid u --confirm --path /a"),
         withAll(R"({"command":"auto-rules.execute","uuid":"u","path":"/a"})")},
        {args("auto-rules stats --uuid u"), R"({"command":"auto-rules.stats","uuid":"u"})"},
        {args("logs list --limit many --offset 5"), R"({"command":"logs.list","offset":5,"limit":10})"},
        {args("logs show --task-id t"), R"({"command":"logs.show","task_id":"t"})"},
        {args("logs rollback --task-id t --confirm"),
         R"({"command":"logs.rollback","task_id":"t","confirm":true})"},
        {args("watchdog list"), R"({"command":"watchdog.list"})"},
        {args("watchdog create --target *.tmp --type file --nature whitelist --confirm"),
         R"({"command":"watchdog.create","target":"*.tmp","type":"file","nature":"whitelist","description":null,)"
         R"("disable":null,"confirm":true})"},
        {args("watchdog create --target *.tmp --type file --nature whitelist --disable"),
         R"({"command":"watchdog.create","target":"*.tmp","type":"file","nature":"whitelist","description":null,)"
         R"("disable":"true"})"},
        {args("watchdog create --disable --target /x --type dir --nature blacklist --description D"),
         R"({"command":"watchdog.create","target":"/x","type":"dir","nature":"blacklist","description":"D",)"
         R"("disable":"true"})"},
        {args("watchdog update --target /a\\b --confirm --uuid u"),
         R"({"command":"watchdog.update","uuid":"u","target":"/a\\b","confirm":true})"},
        {args("watchdog update --uuid u --description D"),
         R"({"command":"watchdog.update","uuid":"u","description":"D"})"},
        {args("watchdog update --uuid u --type file --target *.log --confirm"),
         R"({"command":"watchdog.update","uuid":"u","type":"file","target":"*.log","confirm":true})"},
        {args("watchdog toggle --uuid u --enable"),
         R"({"command":"watchdog.toggle","uuid":"u","enabled":true})"},
        {args("watchdog toggle --uuid u --disable --confirm"),
         R"({"command":"watchdog.toggle","uuid":"u","enabled":false,"confirm":true})"},
        {args("condition-templates create --name N --json [1]"),
         R"({"command":"condition-templates.create","name":"N","json":"[1]","logic":null,"description":null})"},
        {args("condition-templates update --uuid u --json J --logic OR --conditions-json C"),
         R"({"command":"condition-templates.update","uuid":"u","json":"C","logic":"OR"})"},
        {args("action-templates create --name N --actions A --actions-json B --description D"),
         R"({"command":"action-templates.create","name":"N","actions":"B","description":"D"})"},
        {args("action-templates update --uuid u --actions-json B"),
         R"({"command":"action-templates.update","uuid":"u","actions":"B"})"},
        {args("file-types create --name I --extensions jpg,png"),
         R"({"command":"file-types.create","name":"I","extensions":"jpg,png"})"},
        {args("file-types update --uuid u --name I --uuid v"),
         R"({"command":"file-types.update","uuid":"v","name":"I"})"},
        {args("file-types delete --uuid u --confirm"),
         R"({"command":"file-types.delete","uuid":"u","confirm":true})"},
        {args("common-dirs list"), R"({"command":"common-dirs.list"})"},
        {args("common-dirs add --path /p"), R"({"command":"common-dirs.add","path":"/p"})"},
        {args("feedback submit --title T --content C"),
         R"({"command":"feedback.submit","title":"T","content":"C"})"},
        {args("feedback list --page 2"), R"({"command":"feedback.list","page":2,"limit":20})"},
        {args("feedback show --id x"), R"({"command":"feedback.show","id":0})"},
        // The option grammar: a lone word is skipped, a value may begin with one dash, "--" alone
        // is the empty option.
        {args("auto-rules show stray --uuid x --uuid -1"), R"({"command":"auto-rules.show","uuid":"-1"})"},
        {QStringList{"file-types", "update", "--uuid", "u", "--", "--name", "中文 x"},
         R"({"command":"file-types.update","uuid":"u","":"","name":"中文 x"})"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = cli(c.arguments);
        EXPECT_EQ(outcome.exitCode, 0) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.out, "{\"ok\":true,\"data\":{}}\n");
        // Stops the test on a wrong count, since reading sent[0] from an empty list would be
        // undefined.
        ASSERT_EQ(outcome.sent.size(), 1u) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.sent[0], c.request) << c.arguments.join(' ').toStdString();
    }
}

TEST(CliRunner, RelativeFileAndFolderPathsAreMadeAbsoluteAgainstTheCallersFolder) {
    const test::TempFolder folder;
    const std::string here = folder.path().toStdString();
    // cleanPath resolves ".." in the text alone, without looking at the disk: a folder /t/q gives
    // /t.
    const std::string above = QDir::cleanPath(folder.path() + "/..").toStdString();
    // The expected paths are built from here and above because the temporary folder differs from
    // run to run. Placeholders such as {Year} pass through unchanged while the path around them is
    // resolved. A backslash is an ordinary character of a name, not a separator, so sub\dir stays
    // one name and is merely escaped in the JSON.
    const struct {
        QStringList arguments;
        std::string request;
    } cases[] = {
        {args("auto-rules update --uuid u --source in"),
         R"({"command":"auto-rules.update","uuid":"u","source":")" + here + R"(/in"})"},
        // A relative text is cleaned as it is made absolute; an absolute one goes as typed.
        {args("auto-rules update --uuid u --source ./in//sub/../"),
         R"({"command":"auto-rules.update","uuid":"u","source":")" + here + R"(/in"})"},
        {args("auto-rules update --uuid u --source /a/./b/../c"),
         R"({"command":"auto-rules.update","uuid":"u","source":"/a/./b/../c"})"},
        {args("auto-rules execute --uuid u --confirm --paths a.txt,/abs/b.txt"),
         R"({"command":"auto-rules.execute-batch","uuid":"u","paths":[")" + here +
             R"(/a.txt","/abs/b.txt"]})"},
        {args("common-dirs remove --path sub\\dir"),
         R"({"command":"common-dirs.remove","path":")" + here + R"(/sub\\dir"})"},
        // A folder rule's folder, but not a file rule's pattern.
        {args("watchdog create --target rel --type dir --nature blacklist"),
         R"({"command":"watchdog.create","target":")" + here +
             R"(/rel","type":"dir","nature":"blacklist","description":null,"disable":null})"},
        {args("watchdog create --target *.tmp --type file --nature blacklist"),
         R"({"command":"watchdog.create","target":"*.tmp","type":"file","nature":"blacklist",)"
         R"("description":null,"disable":null})"},
        // The folder of a short action; a rename template is a name.
        {args("auto-rules update --uuid u --action move:../dst/{Year}"),
         R"({"command":"auto-rules.update","uuid":"u","action":"move:)" + above + R"(/dst/{Year}"})"},
        {args("auto-rules update --uuid u --action rename:sub/{FileName}"),
         R"({"command":"auto-rules.update","uuid":"u","action":"rename:sub/{FileName}"})"},
        {args("auto-rules update --uuid u --action copy:/abs"),
         R"({"command":"auto-rules.update","uuid":"u","action":"copy:/abs"})"},
    };
    for (const auto &c : cases) {
        // The program is started in the temporary folder, which makes that the folder its relative
        // paths refer to.
        const Outcome outcome = cli(c.arguments, folder.path());
        ASSERT_EQ(outcome.sent.size(), 1u);
        EXPECT_EQ(outcome.sent[0], c.request);
    }

    // Each folder an action list names, in create and update alike; everything else as typed.
    const std::string given =
        R"([{"type":"copy","destination":"b"},{"type":"createDir","params":{"basePath":"m","folderName":"x"}},)"
        R"({"type":"unzip","destination":"u","params":{"targetMode":"custom"}},{"type":"unzip","destination":"v"},)"
        R"({"type":"rename","rename_template":"r/x"},{"type":"vacuumDir","destination":"/abs"},)"
        R"({"destination":"moved"},{"type":"createDir","destination":"{Year}/{Month}"}])";
    // H stands for the caller's folder. The cases show what decides: an unzip destination is
    // resolved when its targetMode is "custom" and left alone without one, a createDir has its
    // basePath or destination resolved but not its folderName, a rename template is never a path,
    // and an entry without a type has its destination resolved too.
    const Json expected = Json::parse(
        R"([{"type":"copy","destination":"H/b"},{"type":"createDir","params":{"basePath":"H/m","folderName":"x"}},)"
        R"({"type":"unzip","destination":"H/u","params":{"targetMode":"custom"}},{"type":"unzip","destination":"v"},)"
        R"({"type":"rename","rename_template":"r/x"},{"type":"vacuumDir","destination":"/abs"},)"
        R"({"destination":"H/moved"},{"type":"createDir","destination":"H/{Year}/{Month}"}])");
    // The quote in the pattern ties the match to the start of a text, so an H elsewhere is not
    // replaced.
    const QString withHere = QString::fromStdString(expected.dump()).replace("\"H/", "\"" + folder.path() + "/");
    // Rule actions and action templates alike.
    const QString actions = QString::fromStdString(given);
    // The key is the one the request uses, not the option typed: action templates send "actions"
    // both for --actions-json and for --actions.
    for (const auto &[arguments, key] : std::initializer_list<std::pair<QStringList, const char *>>{
             {{"auto-rules", "create", "--name", "n", "--source", "/s", "--condition", "ext:a",
               "--actions-json", actions},
              "actions-json"},
             {{"auto-rules", "update", "--uuid", "u", "--actions-json", actions}, "actions-json"},
             {{"action-templates", "create", "--name", "n", "--actions-json", actions}, "actions"},
             {{"action-templates", "update", "--uuid", "u", "--actions", actions}, "actions"}}) {
        const Outcome outcome = cli(arguments, folder.path());
        ASSERT_EQ(outcome.sent.size(), 1u);
        const Json sent = Json::parse(outcome.sent[0]);
        // The value is itself a text that holds JSON, so it is parsed a second time. Comparing the
        // parsed lists leaves out differences in spacing, since the command line has to write the
        // list anew after changing its paths.
        EXPECT_EQ(Json::parse(sent[key].get<std::string>()), Json::parse(withHere.toStdString()))
            << arguments.join(' ').toStdString();
    }
    // A text that is no action list goes as typed, for the window process to refuse.
    const Outcome broken = cli(args("auto-rules update --uuid u --actions-json [{\"destination\":\"b\""),
                               folder.path());
    ASSERT_EQ(broken.sent.size(), 1u);
    // Compared as plain text, as the unfinished list must arrive character for character, with "b"
    // still relative.
    EXPECT_EQ(Json::parse(broken.sent[0])["actions-json"], "[{\"destination\":\"b\"");
}

TEST(CliRunner, LocalErrorsSendNothingAndExitWithZero) {
    recorder();
    // When several options are missing, one error is reported, in a fixed order. For auto-rules
    // create that is the condition, then the action, the name and the source: the four cases
    // supply a little more each time and meet the next check.
    const struct {
        // The word right after the command group is taken as the subcommand, even when it looks
        // like an option, hence "--uuid" in the first case. An option without a value counts as
        // missing: --title followed by --content, or --json at the end of the line. "--paths ,"
        // holds empty parts alone and is refused, although reorder accepts an empty part between
        // others.
        const char *line;
        const char *code;
        // For watchdog rules the need for --confirm depends on what changes. A new target, a new
        // nature or switching a rule off needs it, while
        // SendsTheRequestOfEachCommandWithItsKeysInOrder changes a description without it and
        // creates a whitelist rule without it as long as the rule is disabled. A relative --target
        // is refused in an update unless --type file is given, whereas create makes it absolute
        // for a folder rule.
        const char *message;
    } cases[] = {
        {"auto-rules --uuid x show", "UNKNOWN_COMMAND", "Unknown subcommand: --uuid"},
        {"auto-rules show", "INVALID_PARAMETER", "Missing --uuid parameter"},
        {"auto-rules delete --uuid u", "DELETE_CONFIRM_REQUIRED", "Delete requires --confirm"},
        {"auto-rules toggle --uuid u", "INVALID_PARAMETER", "Missing --enable or --disable"},
        {"auto-rules reorder", "INVALID_PARAMETER", "Missing --uuids parameter"},
        {"auto-rules execute --uuid u --path /a", "EXECUTE_CONFIRM_REQUIRED", "Execute requires --confirm"},
        {"auto-rules execute --uuid u --confirm --paths ,", "INVALID_PARAMETER", "--paths is empty"},
        {"auto-rules create", "INVALID_PARAMETER", "Missing --condition or --conditions-json parameter"},
        {"auto-rules create --condition c", "INVALID_PARAMETER",
         "Missing --action or --actions-json parameter"},
        {"auto-rules create --condition c --action a --source s", "INVALID_PARAMETER",
         "Missing required --name parameter"},
        {"auto-rules create --condition c --action a --name n", "INVALID_PARAMETER",
         "Missing required --source parameter"},
        {"logs show", "INVALID_PARAMETER", "Missing --task-id parameter"},
        {"logs rollback --task-id t", "ROLLBACK_CONFIRM_REQUIRED", "Rollback requires --confirm"},
        {"logs tail", "UNKNOWN_COMMAND", "Unknown subcommand: tail"},
        {"watchdog create --target t --nature n", "INVALID_PARAMETER", "Missing required --type parameter"},
        {"watchdog update --uuid u --target /x", "CONFIRM_REQUIRED",
         "Changing a protection rule requires --confirm"},
        {"watchdog update --uuid u --nature whitelist", "CONFIRM_REQUIRED",
         "Changing a protection rule requires --confirm"},
        {"watchdog toggle --uuid u --disable", "CONFIRM_REQUIRED",
         "Changing a protection rule requires --confirm"},
        // The help's own example: a whitelist lets through what every other rule blocks.
        {"watchdog create --target *.tmp --type file --nature whitelist", "CONFIRM_REQUIRED",
         "Enabling a whitelist rule requires --confirm"},
        {"watchdog update --uuid u --target rel --confirm", "INVALID_PARAMETER",
         "--target must be an absolute path (or use --type file for a file pattern)"},
        {"watchdog update --uuid u --target *.log --type dir --confirm", "INVALID_PARAMETER",
         "--target must be an absolute path (or use --type file for a file pattern)"},
        {"watchdog delete --confirm", "INVALID_PARAMETER", "Missing --uuid parameter"},
        {"condition-templates create --name n --json", "INVALID_PARAMETER",
         "Missing --conditions-json parameter"},
        {"action-templates create --actions a", "INVALID_PARAMETER", "Missing required --name parameter"},
        {"action-templates create --name n", "INVALID_PARAMETER", "Missing --actions-json parameter"},
        {"file-types create --name n", "INVALID_PARAMETER", "Missing required --extensions parameter"},
        {"common-dirs show", "UNKNOWN_COMMAND", "Unknown subcommand: show"},
        {"common-dirs add", "INVALID_PARAMETER", "Missing --path parameter"},
        {"feedback submit --title --content c", "INVALID_PARAMETER", "Missing --title parameter"},
        {"feedback submit --title t", "INVALID_PARAMETER", "Missing --content parameter"},
        {"feedback show", "INVALID_PARAMETER", "Missing --id parameter"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = cli(args(c.line));
        // Errors found before sending exit with 0, unlike the conflicting options of the next
        // test, which exit with 1.
        EXPECT_EQ(outcome.exitCode, 0) << c.line;
        EXPECT_EQ(outcome.out, std::string(R"({"ok":false,"error":{"code":")") + c.code + R"(","message":")" +
                                   c.message + "\"}}\n")
            << c.line;
        // The server is running during these cases, so an empty list means that nothing was sent
        // and not that nobody was listening.
        EXPECT_TRUE(outcome.sent.empty()) << c.line;
    }
}

// Options of which one would silently win, or that the grammar would misread, are refused with
// exit code 1 before anything is sent.
TEST(CliRunner, ConflictingOptionsAreRefusedAndNothingIsSent) {
    recorder();
    // The first half of a conflict message names the options that were given, the second the whole
    // group they belong to. Both follow a fixed order and not the typed one: "--all --path /a"
    // reports "--path and --all", then "--path, --paths and --all". For the form with an equals
    // sign, the hint is built from what was typed, so --limit=5 suggests "--limit 5".
    const struct {
        const char *line;
        const char *message;
    } cases[] = {
        {"auto-rules create --name n --source /s --condition c --action delete --actions-json []",
         "Options --action and --actions-json cannot be used together: give only one of --action and --actions-json"},
        {"auto-rules update --uuid u --conditions-json [] --condition ext:pdf",
         "Options --condition and --conditions-json cannot be used together: give only one of --condition and "
         "--conditions-json"},
        {"auto-rules toggle --uuid u --disable --enable",
         "Options --enable and --disable cannot be used together: give only one of --enable and --disable"},
        {"watchdog toggle --uuid u --enable --disable",
         "Options --enable and --disable cannot be used together: give only one of --enable and --disable"},
        {"auto-rules execute --uuid u --confirm --all --path /a",
         "Options --path and --all cannot be used together: give only one of --path, --paths and --all"},
        {"auto-rules execute --uuid u --confirm --path /a --all --paths /b,/c",
         "Options --path, --paths and --all cannot be used together: give only one of --path, --paths and --all"},
        {"logs list --limit=5", "Option --limit=5 is not understood: write an option's value after a space, as in "
                                "--limit 5"},
        {"auto-rules show --uuid=x", "Option --uuid=x is not understood: write an option's value after a space, as "
                                     "in --uuid x"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = cli(args(c.line));
        EXPECT_EQ(outcome.exitCode, 1) << c.line;
        EXPECT_EQ(outcome.out, std::string(R"({"ok":false,"error":{"code":"INVALID_PARAMETER","message":")") +
                                   c.message + "\"}}\n")
            << c.line;
        // The conflicts are found before a request goes out, so no run can act on one of the two
        // options.
        EXPECT_TRUE(outcome.sent.empty()) << c.line;
    }
}

TEST(CliRunner, PrintsEachHelpTextWhereverHelpStands) {
    // The texts are read from the source tree, so QUILLMARSH_SOURCE_DIR has to be set to its root
    // for this test.
    const QString folder = qEnvironmentVariable("QUILLMARSH_SOURCE_DIR") + "/src/services/cli/help/";
    const struct {
        // Both the command group on the command line and the base name of its help file.
        const char *word;
        // The number of line ends in the file. A help text that gains or loses a line needs its
        // number changed here as well.
        int lines;
    } texts[] = {
        {"auto-rules", 92},       {"logs", 21},       {"watchdog", 41},    {"condition-templates", 38},
        {"action-templates", 37}, {"file-types", 30}, {"common-dirs", 21}, {"feedback", 32}};
    for (const auto &t : texts) {
        const QByteArray text = test::readFile(folder + t.word + ".txt");
        EXPECT_EQ(text.count('\n'), t.lines) << t.word;
        EXPECT_TRUE(text.endsWith('\n'));
        EXPECT_FALSE(text.contains(".exe launch") || text.contains("quillmarsh.exe") ||
                     text.contains("Quillmarsh.exe"));
        // Help is asked for in three ways: by the bare group name, by --help in place of the
        // subcommand, and by --help after a subcommand and a stray word. All three must print the
        // file byte for byte and send nothing.
        for (const QString &line :
             {QString(t.word), QString(t.word) + " --help", QString(t.word) + " list x --help"}) {
            const Outcome outcome = cli(line.split(' '));
            EXPECT_EQ(outcome.exitCode, 0);
            EXPECT_EQ(outcome.out, text.toStdString()) << line.toStdString();
            EXPECT_TRUE(outcome.sent.empty());
        }
    }
    const std::string autoRules = test::readFile(folder + "auto-rules.txt").toStdString();
    // --help counts even where --name would expect its value, and it comes before the complaint
    // about missing options.
    EXPECT_EQ(cli(args("auto-rules create --name --help")).out, autoRules);
    EXPECT_NE(autoRules.find("Usage: Quillmarsh auto-rules <subcommand> [options]\n"), std::string::npos);
    // Quotes and backslashes are easily lost when text is embedded in a program. This raw string
    // looks for the backslash in front of each quote, and the next check for a doubled quote.
    EXPECT_NE(autoRules.find(R"(--conditions-json "[{\"type\":\"ext\",)"), std::string::npos);
    EXPECT_NE(autoRules.find("escape double quotes with \"\". Example for cmd.exe:\n"), std::string::npos);
    // The three escaped bytes are a long dash in UTF-8, so this notices a help file saved in
    // another encoding. indexOf gives -1 when the text is absent.
    EXPECT_NE(test::readFile(folder + "feedback.txt").indexOf("themselves \xE2\x80\x94 you are the agent"),
              -1);
}

TEST(CliRunner, PrintsTheAnswerAsReceivedAndExitsByItsOk) {
    // An ok that is exactly false gives exit code 1. With ok null, or with no ok at all as in the
    // second case, the code is 0, even though that answer says "failed".
    const struct {
        const char *answer;
        int exitCode;
    } cases[] = {
        {R"({"ok":false,"error":{"code":"NOT_FOUND","message":"没有"}})", 1},
        {R"({"request_id":"r","status":"failed","data":null})", 0},
        {R"({"ok":null})", 0},
        // Not parsed and written again: numbers, escapes and all stay as the window wrote them.
        {R"({"ok":false,"n":1E2,"s":"\u00e9\/"})", 1},
    };
    for (const auto &c : cases) {
        // Set before the run, because the handler reads it at the moment it answers.
        recorder().answer = c.answer;
        const Outcome outcome = cli(args("auto-rules show --uuid u"));
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.out, std::string(c.answer) + "\n");
    }
    // The recorder outlives this test, and others expect the default answer in the program's
    // output.
    recorder().answer = R"({"ok":true,"data":{}})";
}

TEST(CliRunner, LongRunsWaitForTheirAnswerPastTheOrdinaryTimeOut) {
    // Taken as a starting point because the counter is never reset. Two slow runs follow, so the
    // wait at the end is for this value plus 2.
    const int slowAnsweredBefore = recorder().slowAnswered;
    // The handler sleeps 6.5 s, so this run can succeed only if execute waits longer than the
    // ordinary 5 s.
    Outcome outcome = cli(args("auto-rules execute --uuid slow --confirm --all"));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "{\"ok\":true,\"data\":{}}\n");

    // stats keeps the ordinary limit and gives up after 5 s, about 1.5 s before its handler wakes.
    // The timeout error has ok false, hence exit code 1.
    outcome = cli(args("auto-rules stats --uuid slow"));
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out,
              R"x({"ok":false,"error":{"code":"IPC_TIMEOUT","message":"Response timed out (5s)"}})x"
              "\n");
    // The request the command line gave up on is answered too, so none is left suspended when the
    // test program ends.
    EXPECT_TRUE(test::waitUntil([&] { return recorder().slowAnswered == slowAnsweredBefore + 2; }));
}

TEST(CliRunner, AnArgumentThatIsNotUtf8ArrivesAsTheEmptyText) {
    recorder();
    // Done by hand because this run does not go through cli(), which otherwise empties the list.
    recorder().requests.clear();
    // The shell is there to produce the argument: printf turns \377 into a single byte that is not
    // valid UTF-8, which a QString argument could not carry. The argument after the script becomes
    // $0, here the program itself, and exec replaces the shell with it, so the exit code is the
    // program's own.
    const test::HostRun run = test::runProgram(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec \"$0\" auto-rules show --uuid \"$(printf '\\377')\""),
         test::hostExecutable()});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(recorder().requests.size(), 1u);
    // The option is sent with an empty value and is not treated as missing, which would have been
    // refused with "Missing --uuid parameter" and sent nothing.
    EXPECT_EQ(recorder().requests[0], R"({"command":"auto-rules.show","uuid":""})");
}

TEST(CliRunner, StatusAndLaunchWhileTheWindowProcessRuns) {
    recorder();
    // This text is not the recorder's default answer, so launch makes it itself once it finds a
    // window process running.
    Outcome outcome = cli(args("launch"));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "{\"ok\":true,\"data\":{\"status\":\"already_running\"}}\n");
    outcome = cli(args("status"));
    EXPECT_EQ(outcome.exitCode, 0);
    // Unlike launch, whose requests are not checked here, status must send exactly one request,
    // and its command has no group in front.
    ASSERT_EQ(outcome.sent.size(), 1u);
    EXPECT_EQ(outcome.sent[0], R"({"command":"status"})");
}
