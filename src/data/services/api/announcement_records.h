#pragma once

#include "platform/date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace quillmarsh {

// One announcement of the service. Decoding also demands "title" and checks the types of
// "type", "priority", "region" and "isActive", which are not kept.
struct AnnouncementModel {
    QString id;
    // Markdown.
    QString content;
    DateTime createdAt;

    static AnnouncementModel fromJson(const nlohmann::ordered_json &json);
};

} // namespace quillmarsh
