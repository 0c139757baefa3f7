#include "support/busy_load.h"

#include <QThread>

namespace quillmarsh::test {

BusyLoad::BusyLoad() {
    for (int i = 0; i < QThread::idealThreadCount(); ++i) {
        auto &spinner = spinners_.emplace_back(std::make_unique<QProcess>());
        spinner->start(QStringLiteral("nice"),
                       {QStringLiteral("-n"), QStringLiteral("19"), QStringLiteral("sh"),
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
