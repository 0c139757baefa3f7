#pragma once

#include <QProcess>

#include <memory>
#include <vector>

namespace quillmarsh::test {

// A loaded machine for as long as the object lives: by default one busy process per processor, at
// the lowest priority, so that what the test measures competes for every processor; or `processes`
// of them at `niceness`.
class BusyLoad {
public:
    BusyLoad();
    BusyLoad(int processes, int niceness);
    ~BusyLoad();
    BusyLoad(const BusyLoad &) = delete;
    BusyLoad &operator=(const BusyLoad &) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> spinners_;
};

} // namespace quillmarsh::test
