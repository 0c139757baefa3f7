#pragma once

#include "data/models/rule.h"
#include "services/tool_models/mcp_tool_exception.h"

#include <QList>
#include <QString>

namespace quillmarsh {

// The first item of a library list whose uuid is exactly the given one; the 404 of its family
// when none is.
inline Rule requireLibraryItem(const QList<Rule> &items, const QString &uuid, const QString &code,
                               const QString &message) {
    for (const Rule &item : items) {
        if (item.uuid == uuid) {
            return item;
        }
    }
    throw McpToolException(404, code, message);
}

} // namespace quillmarsh
