/*
 * Serialises a JSON value to compact bytes labelled as JSON.
 */
#include "data/services/api/api_request.h"

namespace quillmarsh {

ApiBody ApiBody::json(const nlohmann::ordered_json &value) {
    return {QByteArray::fromStdString(value.dump()), QByteArrayLiteral("application/json")};
}

} // namespace quillmarsh
