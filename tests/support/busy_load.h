#pragma once

#include <QProcess>

#include <memory>
#include <vector>

namespace quillmarsh::test {

// A loaded machine for as long as the object lives: `loopsPerProcessor` busy processes per
// processor at the given niceness, so that what the test measures competes for every processor.
// Only the processes it started are ended.
class BusyLoad {
public:
    explicit BusyLoad(int loopsPerProcessor = 1, int niceness = 19);
    ~BusyLoad();
    BusyLoad(const BusyLoad &) = delete;
    BusyLoad &operator=(const BusyLoad &) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> spinners_;
};

} // namespace quillmarsh::test
