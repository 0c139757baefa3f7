#pragma once

#include <QString>

#include <optional>

namespace quillmarsh::attribute_value_text {

// The text of the first "key": "text" pair of an attribute value, read leniently (the value
// need not be whole JSON); none when the key is not there.
std::optional<QString> read(const QString &value, const QString &key);
// {"readOnly":"R","hidden":"H"} without spaces.
QString write(const QString &readOnly, const QString &hidden);

} // namespace quillmarsh::attribute_value_text
