/*
 * Builds the prompt in two steps: text picks the command path and base folder for the platform,
 * and compose fits them into otherwise fixed lines.
 */
#include "presentation/agent/agent_prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace quillmarsh {

QString AgentPrompt::text() {
#ifdef Q_OS_WIN
    return compose(QStringLiteral("C:\\Program Files\\Quillmarsh\\Quillmarsh.exe"), QStringLiteral("C:"));
#else
    // applicationFilePath needs the application object, so text must not be called before that is
    // created.
    return compose(QCoreApplication::applicationFilePath(), QDir::homePath());
#endif
}

QString AgentPrompt::compose(const QString &commandPath, const QString &homeFolder) {
    // The quotes keep a path with spaces, such as one under Program Files, together as one
    // argument in a shell.
    const QString quotedCommand = QLatin1Char('"') + commandPath + QLatin1Char('"');
    // The arg call belongs only to the create line and fills both %1 marks, so C: gives
    // C:/Downloads and C:/Pictures; the empty strings become blank lines.
    const QStringList lines = {
        QStringLiteral("Quillmarsh is a file auto-organization tool installed on this machine. It provides a CLI for managing rules."),
        QString(),
        QStringLiteral("Command path: ") + quotedCommand,
        QStringLiteral("(Replace with actual path if installed elsewhere.)"),
        QString(),
        QStringLiteral("Run `") + quotedCommand + QStringLiteral(" --help` to see all available commands."),
        QStringLiteral("Each command group also has its own help, e.g. `auto-rules --help`, `logs --help`."),
        QString(),
        QStringLiteral("Quick reference:"),
        QStringLiteral("- Create rule: auto-rules create --name \"...\" --source \"%1/Downloads\" --condition \"ext:jpg,png\" "
                       "--action \"move:%1/Pictures/{Year}/{Month}\"")
            .arg(homeFolder),
        QStringLiteral("- List rules: auto-rules list"),
        QStringLiteral("- Preview: auto-rules preview --uuid <UUID> --path <FILE>"),
        QStringLiteral("- Execute: auto-rules execute --uuid <UUID> --path <FILE> --confirm"),
        QStringLiteral("- Start GUI: launch"),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace quillmarsh
