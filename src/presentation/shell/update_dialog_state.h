#pragma once

#include "data/services/api/version_records.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

class UpdateDownloadService;

// What the update dialog shows and does for one release: idle (buttons), downloading
// (progress, no buttons), then the installer starts (installerStarted: the window process
// ends) or the attempt failed (error bar, buttons again; a forced update closes itself 2 s
// later). Once the dialog is closed nothing here changes any more and no signal is sent; a
// download that runs on still starts its verified installer.
class UpdateDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString latestVersion READ latestVersion CONSTANT)
    Q_PROPERTY(QString releaseDateText READ releaseDateText CONSTANT)
    Q_PROPERTY(QString changelog READ changelog CONSTANT)
    Q_PROPERTY(bool forced READ isForced CONSTANT)
    Q_PROPERTY(bool downloading READ isDownloading NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(bool failed READ hasFailed NOTIFY changed)
public:
    // The stored answer of the update check, fetched by the build's installer service.
    explicit UpdateDialogState(QObject *parent = nullptr);
    UpdateDialogState(VersionInfo info, UpdateDownloadService &downloads, QObject *parent = nullptr);

    static constexpr int kForcedCloseDelayMs = 2000;

    QString latestVersion() const { return info_.latestVersion; }
    // The release date as yyyy-MM-dd, empty without one.
    QString releaseDateText() const;
    QString changelog() const { return info_.changelog(); }
    // Forced by the service, or this build is below the release's minimum build.
    bool isForced() const;
    bool isDownloading() const { return downloading_; }
    double progress() const { return progress_; }
    int percent() const { return percentOf(progress_); }
    // A fraction of 1 in whole percent, rounded.
    static int percentOf(double progress);
    bool hasFailed() const { return failed_; }
    bool isOpen() const { return open_; }

    // "upgradeNow": download, verify and start the installer.
    Q_INVOKABLE void upgrade();
    // "dontRemind": close, skip this version for good, then dismissed().
    Q_INVOKABLE void dontRemind();
    // The dialog closed (a click outside, or a close asked for here).
    Q_INVOKABLE void markClosed();

    QCoro::Task<void> _startDownload();

Q_SIGNALS:
    void changed();
    // The dialog should close.
    void closeRequested();
    // The dialog's dismissal handler runs.
    void dismissed();
    // The verified installer runs: the window process ends so that it can replace the program.
    void installerStarted();

private:
    void close();
    void fail();
    QCoro::Task<void> closeForcedUpdateLater();

    VersionInfo info_;
    UpdateDownloadService &downloads_;
    bool open_ = true;
    bool downloading_ = false;
    double progress_ = 0.0;
    bool failed_ = false;
};

} // namespace quillmarsh
