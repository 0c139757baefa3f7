#pragma once

#include "services/cloud/crash_markers.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quillmarsh {

// Reports the program's own failures to the service as reports of type "crash": errors
// nobody caught (the interface's QML warnings, tasks nobody awaits) and business errors that
// are logged with the report flag. One report per title per application version and process;
// every reported text is masked by SecretSanitizer. Keeps the crash-scope markers around
// risky native operations and reports those a crash left behind. Nothing here raises into
// the code that triggered a report.
class CrashReporter {
public:
    // The process-wide reporter over the data folder's markers; StateError with the API
    // client's message while the client is not set up.
    static CrashReporter &instance();
    // Start-up step: instance().start().
    static void init();

    // A reporter over its own marker folder ("" turns markers off); appVersion gives the
    // application version (it may raise while there is none).
    CrashReporter(QString markerFolder, std::function<QString()> appVersion);
    ~CrashReporter();
    CrashReporter(const CrashReporter &) = delete;
    CrashReporter &operator=(const CrashReporter &) = delete;

    // Registers with the logger's report hook, notes the application version, reports the
    // markers a crash left behind, then takes the errors of tasks nobody awaits.
    void start();

    // Reports a business error titled "BusinessError@" + context.
    QCoro::Task<void> reportBusinessError(QString context, QString message,
                                          std::optional<QString> detail = std::nullopt,
                                          std::optional<QString> stackTrace = std::nullopt);
    // The interface's hook for one error of its QML engine (Qt's default output already
    // written): the description without its location, the file and line it names.
    void reportUiError(const QString &description, const QString &fileUrl, int line);

    void enterScope(const QString &scope) const { markers_.enterScope(scope); }
    void exitScope(const QString &scope) const { markers_.exitScope(scope); }

private:
    class Hooks;

    QCoro::Task<void> _reportError(QString layer, QString message, QString stackTrace);
    // Whether the title is new in this process and version; remembers and saves it.
    bool claimTitle(const QString &title);
    QCoro::Task<void> submit(QString title, QString body);

    CrashMarkers markers_;
    std::function<QString()> appVersion_;
    QString notedVersion_;
    QStringList reportedTitles_;
    std::unique_ptr<Hooks> hooks_;
};

} // namespace quillmarsh
