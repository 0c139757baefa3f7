#pragma once

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quillmarsh {

// Builds one library item's payload and sends it to the cloud under the id; answers the error
// text when building or sending failed, nothing on success.
QCoro::Task<std::optional<QString>> uploadLibraryItem(QString dataType, QString id,
                                                      std::function<nlohmann::ordered_json()> makePayload);

} // namespace quillmarsh
