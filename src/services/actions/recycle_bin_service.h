#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace quillmarsh {

// Sends files and folders to the desktop's trash (the freedesktop trash on Linux).
class RecycleBinService {
public:
    // True when the path went to the trash; false on any failure. Never raises.
    QCoro::Task<bool> moveToRecycleBin(QString path);
};

class RecycleBinServiceFactory {
public:
    // A new service for each call; the service keeps no state.
    static std::unique_ptr<RecycleBinService> getService();
};

// The trash with a permitted fallback: true when the path went to the trash; false when the
// trash refused and the fallback deleted it for good (a file, or a folder with its content;
// anything else is left alone). Raises ActionError "Failed to move to recycle bin" when the
// trash refused and no fallback is allowed.
QCoro::Task<bool> moveToRecycleBin(QString path, bool allowFallback);

} // namespace quillmarsh
