#pragma once

#include "platform/crypto_library.h"

#include <QCoreApplication>

namespace quillmarsh::bench {

// The one application object of a benchmark program, made on first use: event loops, timers
// and the thread pool need it, and Google Benchmark's own main() does not make one.
inline QCoreApplication &application() {
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    [[maybe_unused]] static const bool cryptoReady = (platform::initCryptoLibrary(), true);
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace quillmarsh::bench
