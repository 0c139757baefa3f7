#pragma once

#include <QString>

#include <functional>

namespace quillmarsh {

// Marker files around risky native operations: "<scope>.marker" in the marker folder holds
// {"scope", "pid", "time", "version"} while the operation runs, so a crash inside it is
// found at the next start. An empty folder path turns the markers off. Nothing here raises.
class CrashMarkers {
public:
    // What a leftover marker says; "unknown" for a missing value.
    struct Leftover {
        QString scope;
        QString time;
        QString version;
    };

    // folder: "crash_markers" in the data folder, or empty.
    CrashMarkers(QString folder, std::function<QString()> appVersion);

    // "crash_markers" in the data folder; empty when there is no data folder.
    static QString defaultFolder();

    // Writes the scope's marker (replacing one); nothing when the version cannot be had.
    void enterScope(const QString &scope) const;
    void exitScope(const QString &scope) const;

    // Hands every readable leftover marker to onLeftover and removes it (an unreadable one is
    // removed silently). A marker of another running instance of this program is neither
    // handed on nor removed; the folder goes when nothing is left in it.
    void checkPreviousCrash(const std::function<void(const Leftover &)> &onLeftover) const;

private:
    QString markerPath(const QString &scope) const;

    QString folder_;
    std::function<QString()> appVersion_;
};

} // namespace quillmarsh
