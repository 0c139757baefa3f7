#pragma once

#include <QCoroTask>
#include <QString>
#include <QtGlobal>

namespace quillmarsh {

// The application's name, version and build number, fixed when the program is built.
struct AppInfo {
    QString appName;
    QString buildNumber;
    QString version;

    // Reads the three values and makes them the instance, replacing any earlier one.
    static QCoro::Task<void> init();
    // The instance; throws StateError before init().
    static AppInfo instance();
    // instance().version; throws StateError before init().
    static QString versionString();

    // The build number as a whole number, 0 when it is not one.
    qint64 buildNumberInt() const;
};

} // namespace quillmarsh
