/*
 * Turns SIGINT and SIGTERM into a callback on the Qt event loop: the handler writes a byte to a
 * pipe whose other end a socket notifier watches.
 */
#include "platform/stop_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {
// The signal handler may only write to a pipe; the event loop reads the other end.
int wakeUpPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUpPipe[1], &byte, 1);
}
} // namespace

void callOnStopSignals(std::function<void()> onStop) {
    // Without a pipe no handler is installed, and the signals keep their previous effect.
    if (::pipe(wakeUpPipe) != 0) {
        return;
    }
    auto *notifier = new QSocketNotifier(wakeUpPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, onStop = std::move(onStop)] {
        // The byte is not read, so the pipe stays readable; disabling the notifier keeps onStop
        // from running over and over.
        notifier->setEnabled(false);
        onStop();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace quillmarsh::platform
