#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmarsh {

// The one table from what a glyph means ("home", "package", "robot", "megaphone", "wechat", ...)
// to its code point in the bundled icon font (Material Icons), as the QML singleton Glyphs:
// Icon { glyph: "home" }. Code points appear nowhere else.
class GlyphTable : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Glyphs)
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    explicit GlyphTable(QObject *parent = nullptr) : QObject(parent) {}

    // The glyph of a meaning as text, empty for a meaning the table does not hold.
    Q_INVOKABLE static QString of(const QString &meaning);
    static std::optional<char32_t> codePoint(const QString &meaning);
    static QStringList meanings();

    // Loads the icon font from the program's resources; answers whether it could.
    static bool loadFont();
    static QString fontFamily();
};

} // namespace quillmarsh
