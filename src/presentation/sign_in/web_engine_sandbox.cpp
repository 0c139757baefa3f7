/*
 * Decides whether the browser engine may start, from the user's rights and the three ways of
 * turning its sandbox off.
 */
#include "presentation/sign_in/web_engine_sandbox.h"

#include <QString>
#include <QtGlobal>

namespace quillmarsh {

namespace {

const QString kNoSandbox = QStringLiteral("--no-sandbox");

bool sandboxTurnedOff(const QStringList &arguments) {
    const QStringList engineFlags =
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The variable counts by its presence, so even "0" turns the sandbox off. Flags must match as
    // whole entries.
    return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") || arguments.contains(kNoSandbox) ||
           engineFlags.contains(kNoSandbox);
}

} // namespace

bool webEngineMayStart(bool superuser, const QStringList &arguments) {
    return !superuser || sandboxTurnedOff(arguments);
}

} // namespace quillmarsh
