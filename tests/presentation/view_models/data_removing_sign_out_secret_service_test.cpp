// A sign-out that removes the user's data, made while a run of the user's move rule is under way
// on each road that stores records: nothing of the user is left in the store, then or once the run
// and its late writes are done, and every file is in one place. The program's real services, the
// local stand-in of the cloud and the private keyring; the moves that go one by one cross to
// /dev/shm, the one other file system here.
#include "presentation/view_models/log_view_model.h"
#include "presentation/view_models/user_view_model.h"

#include "data/models/file_intent.h"
#include "data/models/retry_task.h"
#include "data/repositories/intent_repository.h"
#include "data/repositories/log_repository.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "data/store_fixture.h"
#include "services/actions/intent_recovery.h"
#include "services/actions/mcp_execution_confirmations.h"
#include "services/automation/retry_queue_manager.h"
#include "services/cli/handler/cli_command_handler.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"
#include "services/tools/event_hub.h"
#include "services/tools/tool_service.h"
#include "presentation/support/program_session_fixture.h"
#include "support/arrivals.h"
#include "support/await_task.h"
#include "support/host_process.h"
#include "support/local_cloud_fixture.h"
#include "support/other_volume.h"
#include "support/process_services.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <qcoro/qcorosignal.h>

#include <functional>
#include <optional>

using namespace quillmarsh;

namespace {

// The "/dev" protection rule keeps /dev/shm out of every move; it is off while a case runs.
const QString kDevProtection = QStringLiteral("watchdog-linux-dev");
// Large enough that its copy to the other file system is still in flight when the sign-out,
// started as its intent is stored, has cleared the data.
constexpr qint64 kLargeFile = 256LL * 1024 * 1024;
constexpr int kManySmallFiles = 6000;
// How long a run held at its first record lets the sign-out go on: until it has cleared, or
// until it waits for that run.
constexpr int kSignOutAloneMs = 3000;

// One case: the signed-in user, the user's move rule from `in` to `out`, and its files' names.
struct RoadCase {
    UserViewModel &model;
    QString uid;
    Rule rule;
    QString in;
    QString out;
    QStringList names;

    QString source(int i) const { return in + u'/' + names[i]; }
};

// Told the source path of each move the run has recorded, as the run hears of it.
using HeardRecorded = std::function<void(const QString &source)>;
using RunRoad = std::function<QCoro::Task<>(RoadCase &, HeardRecorded)>;

// When the sign-out starts: once the run has recorded its first move (the run is held there until
// the sign-out has cleared or waits for the run), or once an intent of the user is stored (a file
// under way, the run going on beside the sign-out).
enum class SignOutAt { firstRecord, intentStored };

struct Road {
    const char *name;
    int files;
    qint64 fileBytes;
    bool toOtherVolume;
    SignOutAt at;
    // A run that is asked to stop leaves its later files where they are (where the sign-out is
    // sure to ask it before its last file).
    bool stops;
    RunRoad run;
    // What the case needs before the run (the run's own files are written already).
    std::function<void(RoadCase &)> prepare = {};
};

// Named by its road in the test's output.
void PrintTo(const Road &road, std::ostream *out) {
    *out << road.name;
}

// The rule's full scan, as the window's manual run and the scheduler start it.
QCoro::Task<> scanOf(RoadCase &c, HeardRecorded recorded) {
    FullScanOptions options;
    options.observer = [recorded](const QString &path, const ProcessResult &result) {
        if (!result.operationLogIds.empty()) {
            recorded(path);
        }
        return true;
    };
    QCoro::Task<FullScanResult> scan = RuleEngine::instance().executeFullScan(c.rule, c.uid, options);
    co_await scan;
}

// "execute --all" of the rule, as the command line's port hands it over; a batched item is
// answered once its record is stored.
QCoro::Task<> executeAllOf(RoadCase &c, HeardRecorded recorded) {
    EventHub &events = EventHub::instance();
    const EventHub::SubscriptionId listening = events.subscribe([recorded](const McpEvent &event) {
        if (event.event == QStringLiteral("request.progress") && event.result) {
            const auto item = event.result->read();
            if (item["status"] == "success") {
                recorded(QString::fromStdString(item["file_path"].get<std::string>()));
            }
        }
    });
    std::exception_ptr failure;
    try {
        CliCommandHandler handler(ToolService::_instance());
        const CliCommandHandler::Json request{{"uuid", c.rule.uuid.toStdString()}};
        QCoro::Task<JsonText> executing = handler.executeAll(request);
        co_await executing;
    } catch (...) {
        failure = std::current_exception();
    }
    events.unsubscribe(listening);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// A file event of the watched folder, as the monitor hands it to the engine.
QCoro::Task<> realTimeChainOf(RoadCase &c, HeardRecorded) {
    QCoro::Task<> processing = RuleEngine::instance().process(c.source(0), RuleTriggerType::onCreated, c.uid);
    co_await processing;
}

// A retry that has come due, as the queue's scanner runs it.
QCoro::Task<> retryOf(RoadCase &c, HeardRecorded) {
    RetryTask task;
    task.uid = c.uid;
    task.ruleUuid = c.rule.uuid;
    task.filePath = c.source(0);
    task.retryCount = 0;
    task.nextRetryTime = DateTime::now().addSecs(-60);
    Store &store = DatabaseService::instance().store();
    store.write([&] { store.retryTasks().put(task); });
    QCoro::Task<> retrying = RetryQueueManager::instance().scanAndProcess();
    co_await retrying;
}

// "execute --path" of the file, as the command line's port hands it over, every step confirmed.
QCoro::Task<> executePathOf(RoadCase &c, HeardRecorded) {
    CliCommandHandler handler(ToolService::_instance());
    CliCommandHandler::Json request{{"command", "auto-rules.execute"},
                                    {"uuid", c.rule.uuid.toStdString()},
                                    {"path", c.source(0).toStdString()},
                                    {"confirm", true}};
    request["confirmations"] = McpExecutionConfirmations::all().toJson();
    QCoro::Task<JsonText> executing = handler.handle(std::move(request));
    co_await executing;
}

// The file moved to the other file system before the case, with its record.
void movedAhead(RoadCase &c) {
    const ExecuteRuleOptions options{.uid = c.uid};
    const ProcessResult moved = test::awaitTask(RuleEngine::instance().executeRule(c.source(0), c.rule, options));
    ASSERT_EQ(moved.operationLogIds.size(), 1u);
    ASSERT_TRUE(QFile::exists(c.out + u'/' + c.names[0]));
    ASSERT_TRUE(test::eventsUntil([] { return DatabaseService::instance().store().fileIntents().count() == 0; }));
}

// The run log's undo of that move.
QCoro::Task<> undoOf(RoadCase &c, HeardRecorded) {
    const QList<OperationLog> records = LogRepository(DatabaseService::instance().store()).getLogs(10, c.uid);
    EXPECT_EQ(records.size(), 1);
    LogViewModel logs;
    QCoro::Task<bool> undoing = logs.undoLog(records.value(0));
    EXPECT_TRUE(co_await undoing);
}

// What a move to the other file system leaves when the program dies with its copy placed and
// its source not yet removed: both files, and the intent at that phase.
void cutShortAtPlaced(RoadCase &c) {
    const QString target = c.out + u'/' + c.names[0];
    ASSERT_TRUE(QFile::copy(c.source(0), target));
    FileIntent intent;
    intent.kind = QString::fromLatin1(FileIntent::kMove);
    intent.phase = QString::fromLatin1(FileIntent::kPlaced);
    intent.sourcePath = c.source(0);
    intent.targetPath = target;
    intent.temporaryPath = c.out + QStringLiteral("/.gone.partial");
    intent.uid = c.uid;
    intent.ruleName = c.rule.name;
    intent.ruleUuid = c.rule.uuid;
    IntentRepository(DatabaseService::instance().store()).open(intent);
}

// The next start's recovery pass, once the sign-out is done; the clear left the intent whole.
QCoro::Task<> recoveryAfterTheSignOut(RoadCase &c, HeardRecorded) {
    while (c.model.isLoggedIn()) {
        co_await qCoro(&c.model, &UserViewModel::isLoggedInChanged);
    }
    Store &store = DatabaseService::instance().store();
    EXPECT_EQ(IntentRepository(store).openIntents().size(), 1);
    IntentRecovery(store).settleOpenIntents();
}

// Rows naming the uid, as "table: count, ...", in every table with an owner column but the store's own
// mark of the removed users; the open intents of operations still under way too when asked.
std::string rowsOf(const QString &uid, bool withIntents) {
    SqliteConnection &db = DatabaseService::instance().store().connection();
    QStringList tables;
    auto listing = db.prepare("SELECT m.name FROM sqlite_master AS m WHERE m.type = 'table' AND EXISTS "
                              "(SELECT 1 FROM pragma_table_info(m.name) AS c WHERE c.name = 'uid')");
    while (listing.step()) {
        const std::string_view name = listing.columnUtf8(0);
        tables << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    QStringList found;
    for (const QString &table : std::as_const(tables)) {
        if (table == QLatin1String("RemovedOwner") ||
            (!withIntents && table == QLatin1String(storage::RecordCodec<FileIntent>::table))) {
            continue;
        }
        auto counting = db.statement("SELECT COUNT(*) FROM \"" + table.toStdString() + "\" WHERE uid = ?");
        counting->bind(1, uid);
        counting->step();
        if (const int64_t rows = counting->columnInt64(0)) {
            found << QStringLiteral("%1: %2").arg(table).arg(rows);
        }
    }
    return found.join(QStringLiteral(", ")).toStdString();
}

// Each name in one of the two folders, once, and nothing else there (no temporary copy).
void expectEachFileOnce(const RoadCase &c) {
    QStringList present = test::fileNamesIn(c.in) + test::fileNamesIn(c.out);
    present.sort();
    QStringList expected = c.names;
    expected.sort();
    EXPECT_EQ(present, expected);
}

void writeFile(const QString &path, qint64 bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray chunk(qMin<qint64>(bytes, 4 * 1024 * 1024), 'q');
    for (qint64 written = 0; written < bytes; written += chunk.size()) {
        ASSERT_EQ(file.write(chunk.constData(), qMin<qint64>(chunk.size(), bytes - written)),
                  qMin<qint64>(chunk.size(), bytes - written));
    }
}

// Sets the enabled state of a shared protection rule and has the protection check read it again.
void setProtection(const QString &uuid, bool enabled) {
    Store &store = DatabaseService::instance().store();
    store.write([&] {
        store.rules().update("\"isEnabled\" = ?", {int64_t{enabled}}, SqlFilter().equals("uuid", uuid));
    });
    WatchdogService::instance().invalidateCache();
}

class DataRemovingSignOutTest : public test::ProgramSessionFixture {
protected:
    void TearDown() override {
        setProtection(kDevProtection, true);
        ProgramSessionFixture::TearDown();
    }

    std::unique_ptr<UserViewModel> signedInModel(const QString &name) {
        auto model = std::make_unique<UserViewModel>();
        EXPECT_TRUE(test::waitUntil([&] { return !model->isLoading(); }));
        EXPECT_TRUE(test::awaitTask(model->loginWithWechatCode(signInCode(name))));
        return model;
    }

    // The road's files and the user's move rule, saved.
    RoadCase prepared(UserViewModel &model, const Road &road, const QString &otherVolume) {
        const QString uid = *model.uid();
        const QString name = QString::fromLatin1(road.name);
        RoadCase c{model, uid, test::makeRule(QUuid::createUuid().toString(QUuid::WithoutBraces), uid),
                   folder.mkdir(name + QStringLiteral("/in")), QString(), {}};
        c.out = road.toOtherVolume ? otherVolume + u'/' + name : folder.file(name + QStringLiteral("/out"));
        QDir().mkpath(c.out);
        for (int i = 0; i < road.files; ++i) {
            c.names << QStringLiteral("f%1.qmtest").arg(i);
            writeFile(c.source(i), road.fileBytes);
        }
        c.rule.isEnabled = true;
        c.rule.triggers = {RuleTriggerType::onCreated};
        c.rule.sourceDirs = {c.in};
        ActionItem move;
        move.type = ActionType::moveFile;
        move.destination = c.out;
        c.rule.actions = {move};
        RuleRepository(DatabaseService::instance().store()).saveRule(c.rule);
        return c;
    }
};

// Each road's case.
class DataRemovingSignOutRoads : public DataRemovingSignOutTest, public ::testing::WithParamInterface<Road> {};

TEST_P(DataRemovingSignOutRoads, LeaveNoRowOfTheUserAndEveryFileInOnePlace) {
    const Road &road = GetParam();
    QTemporaryDir shm(QStringLiteral("/dev/shm/quillmarsh-sign-out-XXXXXX"));
    const std::optional<QString> otherVolume = test::otherVolume(shm, folder.path());
    if (road.toOtherVolume && !otherVolume) {
        GTEST_SKIP() << "no other file system than the test folder's (/dev/shm)";
    }
    auto model = signedInModel(QStringLiteral("ivan"));
    setProtection(kDevProtection, false);
    RoadCase c = prepared(*model, road, otherVolume.value_or(QString()));
    if (road.prepare) {
        road.prepare(c);
    }

    std::optional<QCoro::Task<>> signingOut;
    const auto signOut = [&] {
        if (!signingOut) {
            signingOut.emplace(model->logout(LogoutOptions{true, std::nullopt}));
        }
    };
    const HeardRecorded heard = [&](const QString &) {
        if (road.at == SignOutAt::firstRecord && !signingOut) {
            signOut();
            test::waitUntil([&] { return signingOut->isReady(); }, kSignOutAloneMs);
        }
    };
    QCoro::Task<> running = road.run(c, heard);
    Store &store = DatabaseService::instance().store();
    if (road.at == SignOutAt::intentStored) {
        ASSERT_TRUE(test::eventsUntil([&] {
            return running.isReady() || store.fileIntents().count(SqlFilter().equals("uid", c.uid)) > 0;
        }));
        ASSERT_FALSE(running.isReady()) << "the run ended before its intent was seen";
        signOut();
    }
    ASSERT_TRUE(test::eventsUntil([&] { return signingOut && signingOut->isReady(); }));
    test::awaitTask(std::move(*signingOut));
    EXPECT_EQ(rowsOf(c.uid, false), "") << "as the sign-out returned";

    test::awaitTask(std::move(running));
    EXPECT_EQ(rowsOf(c.uid, false), "") << "once the run had ended";
    // The late writes: the intents closed with a later write or on their own, the writes the
    // store refused tried again.
    EXPECT_TRUE(test::eventsUntil([&] { return store.fileIntents().count() == 0 && store.lateWrites().isEmpty(); }));
    EXPECT_EQ(rowsOf(c.uid, true), "") << "once the late writes were done";
    expectEachFileOnce(c);
    if (road.stops) {
        EXPECT_FALSE(test::fileNamesIn(c.in).isEmpty()) << "the run did not stop";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachRoad, DataRemovingSignOutRoads,
    ::testing::Values(
        Road{"Scan", 3, kLargeFile, true, SignOutAt::intentStored, false, scanOf},
        Road{"ExecuteAll", kManySmallFiles, 0, false, SignOutAt::firstRecord, true, executeAllOf},
        Road{"RealTimeChain", 1, kLargeFile, true, SignOutAt::intentStored, false, realTimeChainOf},
        Road{"RetryQueue", 1, kLargeFile, true, SignOutAt::intentStored, false, retryOf},
        Road{"ExecutePath", 1, kLargeFile, true, SignOutAt::intentStored, false, executePathOf},
        Road{"RunLogUndo", 1, kLargeFile, true, SignOutAt::intentStored, false, undoOf, movedAhead},
        Road{"CrashAndRecovery", 1, 1024, true, SignOutAt::intentStored, false, recoveryAfterTheSignOut,
             cutShortAtPlaced}),
    [](const ::testing::TestParamInfo<Road> &info) { return std::string(info.param.name); });

// The user signs in again: the store takes the user's rows again, from the sign-in's own seeds on.
TEST_F(DataRemovingSignOutTest, TheUserSigningInAgainIsStoredAgain) {
    auto model = signedInModel(QStringLiteral("judy"));
    const QString uid = *model->uid();
    test::awaitTask(model->logout(LogoutOptions{true, std::nullopt}));
    LogRepository logs(DatabaseService::instance().store());
    OperationLog late;
    late.uid = uid;
    late.sourcePath = QStringLiteral("/tmp/late");
    EXPECT_EQ(logs.addLog(late), kAutoAssignId);
    EXPECT_EQ(rowsOf(uid, true), "");

    auto again = signedInModel(QStringLiteral("judy"));
    ASSERT_EQ(again->uid(), uid);
    EXPECT_FALSE(RuleRepository(DatabaseService::instance().store()).getAllRules(uid).isEmpty()); // presets
    OperationLog next;
    next.uid = uid;
    next.sourcePath = QStringLiteral("/tmp/next");
    EXPECT_NE(logs.addLog(next), kAutoAssignId);
    EXPECT_EQ(logs.getTotalLogCount(uid), 1);
}

} // namespace
