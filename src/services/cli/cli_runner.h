#pragma once

#include "services/cli/ipc_answer.h"
#include "services/cli/cli_options.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmarsh {

// Command-line mode: one command word, at most one request to the window process, one JSON
// line (or a help text) on standard output, and an exit code a script can trust: 1 when an
// answer's "ok" is false or a launch failed, else 0 (local errors print "ok": false with 0).
class CliRunner {
public:
    using Json = cli_ipc::Json;

    // True when the first argument is one of the ten command words; decided before any
    // application object exists.
    static bool isCliMode(const QStringList &arguments);
    // Runs the command line (the arguments without the program's path); answers the exit code.
    static QCoro::Task<int> run(QStringList arguments);

    // The option grammar: "--name value", or "--name" alone as a flag with the empty value.
    static CliOptions _parseArgs(const QStringList &arguments);
    // Paths go as typed: on Linux "/" is the only separator and "\" a name character.
    static QString _normalizePath(const QString &path);
    // A relative file or folder path made absolute against the caller's working folder and
    // cleaned ("." and ".." folded, doubled "/" collapsed); an absolute or empty one as typed.
    static QString _absolutePath(const QString &path);

    // Request builders: the request, or none after printing a local error.
    static std::optional<Json> _buildAutoRulesRequest(const QString &subcommand, const CliOptions &options);
    static std::optional<Json> _buildCreateRequest(const CliOptions &options);
    static std::optional<Json> _buildLogsRequest(const QString &subcommand, const CliOptions &options);
    static std::optional<Json> _buildWatchdogRequest(const QString &subcommand, const CliOptions &options);
    static std::optional<Json> _buildConditionTemplatesRequest(const QString &subcommand,
                                                               const CliOptions &options);
    static std::optional<Json> _buildActionTemplatesRequest(const QString &subcommand,
                                                            const CliOptions &options);
    static std::optional<Json> _buildFileTypesRequest(const QString &subcommand, const CliOptions &options);
    static std::optional<Json> _buildCommonDirsRequest(const QString &subcommand, const CliOptions &options);
    static std::optional<Json> _buildFeedbackRequest(const QString &subcommand, const CliOptions &options);

    static void _outputOk(const Json &data);
    static void _outputError(const QString &code, const QString &message);
    // Prints an answer of the window process as received and answers the exit code it calls for.
    static int _outputResponse(const IpcAnswer &response);

private:
    using Builder = std::optional<Json> (*)(const QString &subcommand, const CliOptions &options);
    static Builder builderOf(const QString &commandWord);

    static QCoro::Task<int> _runCommand(const QString &commandWord, const QStringList &arguments);
    static QCoro::Task<int> _sendRequest(Json request);
    static QCoro::Task<int> _handleStatus();
    static QCoro::Task<int> _handleLaunch();
    static void _printHelp(const QString &commandWord);
    static void _write(const QByteArray &bytes);
};

} // namespace quillmarsh
