#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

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

    const QByteArray &text() const { return text_; }
    // The value read back, for the few who need it as a tree.
    Json read() const;

private:
    explicit JsonText(QByteArray text) : text_(std::move(text)) {}

    QByteArray text_;
};

} // namespace quillmarsh
