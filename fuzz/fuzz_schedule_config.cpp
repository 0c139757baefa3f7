// Any text read as a rule's schedule: never crashes, and a readable one gives its next time from
// now and from the distant past without overflowing.
#include "services/automation/schedule_config.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<quillmarsh::ScheduleConfig> config = quillmarsh::ScheduleConfig::parse(text);
    if (config) {
        const quillmarsh::DateTime now = quillmarsh::DateTime::now();
        (void)config->nextTriggerFrom(now);
        (void)config->nextTrigger(now.addSecs(-10LL * 365 * 24 * 3600), now);
    }
    return 0;
}
