/*
 * Keeps shell processes looping for as long as the object lives: the constructor starts them,
 * spinners_ owns them, and the destructor kills each and waits for its end.
 */
#include "support/busy_load.h"

#include <QThread>

namespace quillmarsh::test {

BusyLoad::BusyLoad() : BusyLoad(QThread::idealThreadCount(), 19) {}

BusyLoad::BusyLoad(int processes, int niceness) {
    for (int i = 0; i < processes; ++i) {
        auto &spinner = spinners_.emplace_back(std::make_unique<QProcess>());
        // nice replaces itself with the shell, so the destructor's kill reaches the loop itself.
        spinner->start(QStringLiteral("nice"),
                       {QStringLiteral("-n"), QString::number(niceness), QStringLiteral("sh"),
                        QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        spinner->waitForStarted();
    }
}

BusyLoad::~BusyLoad() {
    for (const auto &spinner : spinners_) {
        spinner->kill();
        spinner->waitForFinished();
    }
}

} // namespace quillmarsh::test
