#pragma once

#include <QString>

#include <memory>

namespace quillmarsh::platform {

// A file held open so that what was written to it, by this process through any handle, can be
// made durable later and from any thread.
class DurableFile {
public:
    // Nothing when the file cannot be opened (it does not exist, say).
    static std::shared_ptr<const DurableFile> open(const QString &path);
    ~DurableFile();
    DurableFile(const DurableFile &) = delete;
    DurableFile &operator=(const DurableFile &) = delete;

    // Waits until the data written to the file so far is on the disk; false when the system
    // cannot promise it.
    bool flush() const;

private:
    explicit DurableFile(int descriptor) : descriptor_(descriptor) {}

    int descriptor_;
};

} // namespace quillmarsh::platform
