/*
 * Carries failures from the logger and from unawaited tasks to the report service. Hooks receives
 * them and starts a detached coroutine, which forms a title, claims it, and only then builds the
 * body and submits it. The claimed titles and the version they belong to are the state that holds
 * back repeats. start() must run before hook reports arrive, and the order of its steps matters.
 */
#include "services/cloud/crash_reporter.h"

#include "core/app_info.h"
#include "core/app_logger.h"
#include "core/crash_report_hook.h"
#include "core/detached_task.h"
#include "data/services/api/api_client.h"
#include "data/services/api/report_api.h"
#include "data/services/settings_store.h"
#include "services/cloud/crash_report_content.h"

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("CrashReporter");
const QString kReportedTitlesKey = QStringLiteral("crash_reported_titles");

QString leftoverMessage(const CrashMarkers::Leftover &leftover) {
    return QStringLiteral("检测到上次崩溃标记: scope=%1, time=%2, version=%3")
        .arg(leftover.scope, leftover.time, leftover.version);
}

} // namespace

// What the logger and the task helper reach: each starts a report and returns at once.
class CrashReporter::Hooks : public BusinessErrorReporter, public UnhandledErrorReporter {
public:
    explicit Hooks(CrashReporter &reporter) : reporter_(reporter) {}

    void reportBusinessError(const QString &module, const std::optional<QString> &error, const QString &message,
                             const std::optional<QString> &stackTrace) override {
        // The order changes here: the hook passes the error before the message, while the reporter
        // takes the message first and the error as its detail.
        startDetached(kTag, reporter_.reportBusinessError(module, message, error, stackTrace));
    }

    void reportUnhandledError(const QString &layer, const QString &message, const QString &stackTrace) override {
        startDetached(kTag, reporter_._reportError(layer, message, stackTrace));
    }

private:
    CrashReporter &reporter_;
};

CrashReporter &CrashReporter::instance() {
    // Called for its effect: it raises while the client is not set up, so no reporter is built
    // then and a later call can try again.
    ApiClient::instance();
    static CrashReporter reporter(CrashMarkers::defaultFolder(), &AppInfo::versionString);
    return reporter;
}

void CrashReporter::init() {
    instance().start();
}

// Members are initialised in declaration order, so markers_ comes first and is given a copy of
// appVersion; moving it there would leave appVersion_ with an empty function.
CrashReporter::CrashReporter(QString markerFolder, std::function<QString()> appVersion)
    : markers_(std::move(markerFolder), appVersion), appVersion_(std::move(appVersion)),
      hooks_(std::make_unique<Hooks>(*this)) {}

CrashReporter::~CrashReporter() {
    // Clears the registrations only while the unhandled-error hook is still this object's, so
    // destroying one reporter does not unhook another that started later. Without this the hook
    // would keep a pointer to freed memory.
    if (CrashReportHook::unhandledErrorReporter() == hooks_.get()) {
        CrashReportHook::setUnhandledErrorReporter(nullptr);
        CrashReportHook::setReporter(nullptr);
    }
}

void CrashReporter::start() {
    // Must precede the marker check, whose findings are logged as errors and reach the service
    // through this very hook.
    CrashReportHook::setReporter(hooks_.get());
    try {
        notedVersion_ = appVersion_();
    } catch (const std::exception &) {
        // An empty noted version differs from the first real one, so claimTitle notes that one as
        // soon as it can be had.
        notedVersion_.clear();
    }
    markers_.checkPreviousCrash([](const CrashMarkers::Leftover &leftover) {
        if (AppLogger *logger = AppLogger::instance()) {
            logger->error(QStringLiteral("CrashMarker"), leftoverMessage(leftover), std::nullopt, std::nullopt, true);
        }
    });
    CrashReportHook::setUnhandledErrorReporter(hooks_.get());
}

// Claims the title before anything is sent, so a second equal error is refused even while the
// first report is still under way, and a failed submission is not tried again. "StateError@Editor"
// answers true, then false, then true again once the application version changes.
bool CrashReporter::claimTitle(const QString &title) {
    try {
        const QString version = appVersion_();
        if (version != notedVersion_) {
            reportedTitles_.clear();
            notedVersion_ = version;
        }
    } catch (const std::exception &) {
        // No application version yet: nothing can be reported.
        return false;
    }
    if (reportedTitles_.contains(title)) {
        return false;
    }
    reportedTitles_.append(title);
    try {
        SettingsStore().setStringList(kReportedTitlesKey, reportedTitles_);
    } catch (const std::exception &) {
        // The set only spares the service repeats; losing its copy changes nothing here.
    }
    return true;
}

// Title and body are taken by value because the coroutine can outlive the caller's strings while
// it waits for the service.
QCoro::Task<void> CrashReporter::submit(QString title, QString body) {
    try {
        ReportApi api(ApiClient::instance());
        const QString type = QStringLiteral("crash");
        const std::optional<QStringList> noImages;
        co_await api.submit(type, title, body, noImages);
    } catch (const std::exception &) {
        // Without a client the report is lost, as a failed submission is.
    }
}

QCoro::Task<void> CrashReporter::_reportError(QString layer, QString message, QString stackTrace) {
    const QString title = crash_report::unhandledErrorTitle(message, stackTrace);
    if (claimTitle(title)) {
        const QString body = crash_report::unhandledErrorBody(layer, message, stackTrace);
        co_await submit(title, body);
    }
}

QCoro::Task<void> CrashReporter::reportBusinessError(QString context, QString message, std::optional<QString> detail,
                                                     std::optional<QString> stackTrace) {
    const QString title = crash_report::businessErrorTitle(context);
    if (claimTitle(title)) {
        const QString body = crash_report::businessErrorBody(context, message, detail, stackTrace);
        co_await submit(title, body);
    }
}

void CrashReporter::reportUiError(const QString &description, const QString &fileUrl, int line) {
    // Keeps the text after the last "/", so a path ending in "qml/Main.qml" gives "Main.qml";
    // without a "/" the whole text stays.
    const QString fileName = fileUrl.section('/', -1);
    startDetached(kTag, _reportError(QStringLiteral("qml"), description, stackFrameLine(fileName, fileUrl, line)));
}

} // namespace quillmarsh
