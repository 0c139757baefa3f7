#pragma once

#include <QString>

#include <optional>

namespace quillmarsh {

// The region whose announcements the user sees: "CN" or "EN", fixed once at start from the
// operating system's region. Never fails: without a region it is "CN".
class RegionService {
public:
    static RegionService &instance();

    // Reads the operating system's region.
    void init();
    // "CN" before init().
    const QString &_region() const { return region_; }

    // "CN" for China or no region at all, "EN" for any other (an empty name included).
    static QString regionFor(const std::optional<QString> &osRegionName);

private:
    QString region_ = QStringLiteral("CN");
};

} // namespace quillmarsh
