#include "data/services/store/late_writes.h"

#include "core/app_logger.h"
#include "core/error_text.h"

#include <utility>

namespace quillmarsh {

LateWrites::LateWrites() {
    retry_.setInterval(kRetry);
    retry_.callOnTimeout([this] { retry(); });
}

void LateWrites::add(Write write) {
    waiting_.push_back(std::move(write));
    retry_.start();
}

void LateWrites::retry() noexcept {
    while (!waiting_.empty()) {
        try {
            waiting_.front()();
        } catch (const std::exception &error) {
            AppLogger::debug(QStringLiteral("LateWrites"),
                             QStringLiteral("Still refused by the store: ") + errorText(error));
            return;
        }
        waiting_.pop_front();
    }
    retry_.stop();
}

} // namespace quillmarsh
