#include "services/cli/cli_runner.h"

#include "core/app_info.h"
#include "platform/path_rules.h"
#include "services/cli/cli_ipc_client.h"
#include "services/cli/cli_option_conflicts.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cstdio>

namespace quillmarsh {

namespace {
// Work the program answers only when it is done: after a ping, its answer is awaited for as
// long as the connection lives, so a slow run is never reported as failed while it goes on.
bool answersWhenDone(const std::string &command) {
    return command == "auto-rules.execute" || command == "auto-rules.execute-batch" ||
           command == "auto-rules.execute-all" || command == "logs.rollback";
}

bool isBatch(const std::string &command) {
    return command == "auto-rules.execute-batch" || command == "auto-rules.execute-all";
}

// Standard output keeps its one document; a batch whose items were refused for a confirmation
// it cannot grant says so on standard error, in one line.
void noteUnconfirmedItems(const IpcAnswer &answer) {
    if (answer.policyDeniedItems > 0) {
        std::fprintf(stderr,
                     "%lld item(s) refused: a batch grants no confirmation, so such a step runs only one file "
                     "at a time, with --path and --confirm.\n",
                     static_cast<long long>(answer.policyDeniedItems));
    }
}
} // namespace

CliRunner::Builder CliRunner::builderOf(const QString &commandWord) {
    static const QHash<QString, Builder> builders{
        {QStringLiteral("auto-rules"), &CliRunner::_buildAutoRulesRequest},
        {QStringLiteral("logs"), &CliRunner::_buildLogsRequest},
        {QStringLiteral("watchdog"), &CliRunner::_buildWatchdogRequest},
        {QStringLiteral("condition-templates"), &CliRunner::_buildConditionTemplatesRequest},
        {QStringLiteral("action-templates"), &CliRunner::_buildActionTemplatesRequest},
        {QStringLiteral("file-types"), &CliRunner::_buildFileTypesRequest},
        {QStringLiteral("common-dirs"), &CliRunner::_buildCommonDirsRequest},
        {QStringLiteral("feedback"), &CliRunner::_buildFeedbackRequest},
    };
    return builders.value(commandWord, nullptr);
}

bool CliRunner::isCliMode(const QStringList &arguments) {
    if (arguments.isEmpty()) {
        return false;
    }
    const QString &word = arguments.first();
    return word == QLatin1String("launch") || word == QLatin1String("status") || builderOf(word) != nullptr;
}

QCoro::Task<int> CliRunner::run(QStringList arguments) {
    co_await AppInfo::init();
    const QString word = arguments.takeFirst();
    if (word == QLatin1String("launch")) {
        co_return co_await _handleLaunch();
    }
    if (word == QLatin1String("status")) {
        co_return co_await _handleStatus();
    }
    co_return co_await _runCommand(word, arguments);
}

QCoro::Task<int> CliRunner::_runCommand(const QString &commandWord, const QStringList &arguments) {
    if (arguments.isEmpty() || arguments.contains(QLatin1String("--help"))) {
        _printHelp(commandWord);
        co_return 0;
    }
    // The subcommand comes right after the command word; an option written first is taken as
    // the subcommand and refused by the builder.
    const CliOptions options = _parseArgs(arguments.mid(1));
    // Refused with exit code 1: a script must not take a run with an option dropped for the run it asked.
    if (const std::optional<QString> conflict = conflictingOptions(options)) {
        _outputError(QStringLiteral("INVALID_PARAMETER"), *conflict);
        co_return 1;
    }
    std::optional<Json> request = builderOf(commandWord)(arguments.first(), options);
    if (!request) {
        co_return 0;
    }
    QCoro::Task<int> sending = _sendRequest(std::move(*request));
    co_return co_await sending;
}

QCoro::Task<int> CliRunner::_sendRequest(Json request) {
    if (!answersWhenDone(request["command"].get<std::string>())) {
        QCoro::Task<IpcAnswer> sending = CliIpcClient::send(std::move(request));
        const IpcAnswer answer = co_await sending;
        co_return _outputResponse(answer);
    }
    Json ping = Json::object();
    ping["command"] = "ping";
    QCoro::Task<IpcAnswer> pinging = CliIpcClient::send(std::move(ping), CliIpcClient::kPingTimeout);
    const IpcAnswer pingAnswer = co_await pinging;
    if (pingAnswer.ok != true) {
        co_return _outputResponse(pingAnswer);
    }
    const bool batch = isBatch(request["command"].get<std::string>());
    QCoro::Task<IpcAnswer> sending = CliIpcClient::send(std::move(request), CliIpcClient::kUntilAnswered);
    const IpcAnswer answer = co_await sending;
    const int exitCode = _outputResponse(answer);
    if (batch) {
        noteUnconfirmedItems(answer);
    }
    co_return exitCode;
}

CliOptions CliRunner::_parseArgs(const QStringList &arguments) {
    CliOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(QLatin1String("--"))) {
            continue; // a lone word between options
        }
        const QString name = arguments[i].mid(2);
        const bool hasValue = i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--"));
        options.set(name, hasValue ? arguments[++i] : QString());
    }
    return options;
}

QString CliRunner::_normalizePath(const QString &path) {
    return QDir::toNativeSeparators(path);
}

QString CliRunner::_absolutePath(const QString &path) {
    if (path.isEmpty() || path_rules::isAbsolute(path)) {
        return path;
    }
    // Cleaned as it is joined: a stored "/in/x/../sorted" would hide the folder it names from
    // every comparison with the rule's own output.
    return path_rules::normalize(path_rules::join(QDir::currentPath(), path));
}

void CliRunner::_write(const QByteArray &bytes) {
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void CliRunner::_outputOk(const Json &data) {
    _write(cli_ipc::encode(cli_ipc::okResponse(data)) + '\n');
}

void CliRunner::_outputError(const QString &code, const QString &message) {
    _write(cli_ipc::encode(cli_ipc::errorResponse(code.toStdString(), message)) + '\n');
}

int CliRunner::_outputResponse(const IpcAnswer &response) {
    _write(response.text);
    _write(QByteArrayLiteral("\n"));
    return response.ok == false ? 1 : 0;
}

void CliRunner::_printHelp(const QString &commandWord) {
    QFile text(QStringLiteral(":/cli/help/%1.txt").arg(commandWord));
    if (text.open(QIODevice::ReadOnly)) {
        _write(text.readAll());
    }
}

} // namespace quillmarsh
