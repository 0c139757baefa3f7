#pragma once

#include "data/services/store/store.h"

#include <chrono>
#include <future>
#include <thread>

namespace quillmarsh::test {

// A thread writing through the connection, as the scan's batch journal does: the transaction is
// open when this answers and ends after `held`. Join the thread answered.
inline std::thread writingOnAnotherThread(Store &connection, std::chrono::milliseconds held) {
    std::promise<void> opened;
    std::future<void> isOpen = opened.get_future();
    std::thread writing([&connection, held, opened = std::move(opened)]() mutable {
        connection.write([&] {
            opened.set_value();
            std::this_thread::sleep_for(held);
        });
    });
    isOpen.wait();
    return writing;
}

} // namespace quillmarsh::test
