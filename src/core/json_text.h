#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmarsh {

// A JSON value written once as compact text (keys in their order, non-ASCII characters as UTF-8,
// invalid UTF-8 replaced) and shared by everyone who holds it: an answer written once serves its
// events and its reply without being written again.
class JsonText {
public:
    using Json = nlohmann::ordered_json;

    // The JSON null.
    JsonText() : text_(QByteArrayLiteral("null")) {}
    // Not explicit: a value handed on as text is written here.
    JsonText(const Json &value);
    // Text that already is one value written as above.
    static JsonText ofWritten(QByteArray text);
    // A value already written, held in a tree and written as it stands when the tree is: a part
    // that several answers, or one answer twice, hold is written once. Such a tree is only for
    // this writer; read back (read()), it holds the value itself.
    static Json embedded(const JsonText &written);

    // The written values as one array, in their order.
    static JsonText array(const std::vector<JsonText> &elements);

    const QByteArray &text() const { return text_; }
    // The value read back, for the few who need it as a tree.
    Json read() const;

private:
    explicit JsonText(QByteArray text) : text_(std::move(text)) {}

    QByteArray text_;
};

// One JSON object written member by member, as JsonText writes the tree of it: for records that
// are written far more often than read, whose trees would only be written and dropped.
class JsonObjectText {
public:
    using Json = JsonText::Json;

    JsonObjectText();

    // Keys are names of printable ASCII with nothing to escape, written as they are.
    void put(std::string_view key, bool value);
    void put(std::string_view key, std::int64_t value);
    void put(std::string_view key, const QString &value);
    // An array of strings.
    void put(std::string_view key, const QStringList &values);
    void put(std::string_view key, const Json &value);
    // A value already written, as it stands.
    void put(std::string_view key, const JsonText &written);
    // Not a bool: a text is a QString.
    void put(std::string_view key, const char *value) = delete;

    JsonText finish() &&;

private:
    void putKey(std::string_view key);

    std::vector<char> room_;
    std::size_t size_ = 0;
};

} // namespace quillmarsh
