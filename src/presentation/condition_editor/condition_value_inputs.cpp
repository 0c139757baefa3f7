/*
 * Answers what the condition editor can offer for a type word and converts extension lists between
 * text and words. A single table drives the type list, icons and label keys, and lookups in it go
 * through typeWord so that alternative words find their row. Operators, defaults and presets are
 * chosen by comparing the word directly. Stored values and typed text are split in different ways
 * but share extensionWord and uniqueNonEmpty, and valueOfWords turns the words back into stored
 * form.
 */
#include "presentation/condition_editor/condition_value_inputs.h"

#include <QHash>
#include <QRegularExpression>

namespace quillmarsh::condition_value_inputs {

namespace {

// Holds plain literals: the type and key columns are read as Latin-1, but icon must be read as
// UTF-8 because it is an emoji.
struct TypeRow {
    const char *type, *labelKey, *icon, *descKey;
};

// The row order is the order in which conditionTypes lists the types.
const TypeRow kTypes[] = {
    {"ext", "condTypeExt", "🏷️", "condTypeExtDesc"},
    {"name", "condTypeName", "📄", "condTypeNameDesc"},
    {"size", "condTypeSize", "📦", "condTypeSizeDesc"},
    {"mtime", "condTypeMtime", "🗓️", "condTypeMtimeDesc"},
    {"ctime", "condTypeCtime", "🕐", "condTypeCtimeDesc"},
    {"contentKeyword", "condTypeContentKeyword", "🔎", "condTypeContentKeywordDesc"},
    {"fileAttributes", "condTypeFileAttributes", "🏷️", "condTypeFileAttributesDesc"},
    {"pathExclude", "condTypePathExclude", "🚫", "condTypePathExcludeDesc"},
};

const TypeRow *rowOf(const QString &type) {
    // Mapping comes first, so "attr" finds the "fileAttributes" row. The result points into the
    // static table, so it stays valid, and is null for an unknown word.
    const QString word = typeWord(type);
    for (const TypeRow &row : kTypes) {
        if (word == QLatin1String(row.type)) {
            return &row;
        }
    }
    return nullptr;
}

bool isTimeType(const QString &type) {
    return type == QStringLiteral("mtime") || type == QStringLiteral("ctime");
}

QStringList uniqueNonEmpty(const QStringList &words) {
    QStringList kept;
    for (const QString &word : words) {
        // The first occurrence decides the position: a, b, a becomes a, b.
        if (!word.isEmpty() && !kept.contains(word)) {
            kept.append(word);
        }
    }
    return kept;
}

} // namespace

QVariantList conditionTypes() {
    QVariantList types;
    for (const TypeRow &row : kTypes) {
        types.append(QVariantMap{{QStringLiteral("type"), QString::fromLatin1(row.type)},
                                 {QStringLiteral("labelKey"), QString::fromLatin1(row.labelKey)},
                                 {QStringLiteral("icon"), QString::fromUtf8(row.icon)},
                                 {QStringLiteral("descKey"), QString::fromLatin1(row.descKey)}});
    }
    return types;
}

QString typeWord(const QString &type) {
    static const QHash<QString, QString> aliases{
        {QStringLiteral("attr"), QStringLiteral("fileAttributes")},
        {QStringLiteral("fileAttributesCheck"), QStringLiteral("fileAttributes")},
        {QStringLiteral("content"), QStringLiteral("contentKeyword")},
        {QStringLiteral("path"), QStringLiteral("pathExclude")},
    };
    return aliases.value(type, type);
}

QString typeIcon(const QString &type) {
    const TypeRow *row = rowOf(type);
    return row ? QString::fromUtf8(row->icon) : QString();
}

QString typeLabelKey(const QString &type) {
    const TypeRow *row = rowOf(type);
    return row ? QString::fromLatin1(row->labelKey) : QString();
}

QString rowLabelKey(const QVariantMap &node) {
    const QVariant label = node.value(QStringLiteral("label"));
    // The type is checked because toString would also turn a number into text; a label that is not
    // a string falls through to the type's key.
    if (label.typeId() == QMetaType::QString && !label.toString().isEmpty()) {
        return label.toString();
    }
    const QString typeKey = typeLabelKey(node.value(QStringLiteral("type")).toString());
    return typeKey.isEmpty() ? QStringLiteral("condition") : typeKey;
}

QStringList operatorsFor(const QString &type) {
    if (type == QStringLiteral("size")) {
        return {"greaterThan", "lessThan", "equals", "notEquals"};
    }
    if (isTimeType(type)) {
        return {"before", "after", "equals"};
    }
    if (type == QStringLiteral("ext") || type == QStringLiteral("contentKeyword")) {
        return {"contains", "notContains"};
    }
    if (type == QStringLiteral("fileAttributes") || type == QStringLiteral("pathExclude")) {
        return {};
    }
    // Reached by "name" and by any word not handled above.
    return {"contains", "equals", "notContains", "startsWith", "endsWith", "matches"};
}

QString defaultOperatorFor(const QString &type) {
    if (isTimeType(type)) {
        return QStringLiteral("before");
    }
    if (type == QStringLiteral("ext") || type == QStringLiteral("contentKeyword")) {
        return QStringLiteral("contains");
    }
    // Also the answer for "fileAttributes" and "pathExclude", although operatorsFor lists nothing
    // for them.
    return QStringLiteral("equals");
}

QString operatorDescriptionKey(const QString &op) {
    static const QStringList described{"equals",      "notEquals",   "contains", "notContains",
                                       "startsWith",  "endsWith",    "greaterThan", "lessThan",
                                       "before",      "after"};
    // Handled apart because its key does not follow the pattern built below from the operator's
    // own name.
    if (op == QStringLiteral("matches")) {
        return QStringLiteral("opRegexDesc");
    }
    if (!described.contains(op)) {
        return QString();
    }
    // "greaterThan" becomes "opGreaterThanDesc". Taking the first character needs a non-empty op,
    // which the list check above ensures.
    return QStringLiteral("op") + op.at(0).toUpper() + op.mid(1) + QStringLiteral("Desc");
}

QVariantList presetsFor(const QString &type) {
    if (type != QStringLiteral("size")) {
        return {};
    }
    // isKey tells a text key from a literal label. These two carry bare numbers as values, while
    // the ones added below use one text such as "10MB" for both display and value.
    QVariantList presets{QVariantMap{{"display", "sizeEmpty"}, {"value", "0"}, {"isKey", true}},
                         QVariantMap{{"display", "sizeFragment"}, {"value", "1024"}, {"isKey", true}}};
    for (const char *size : {"10MB", "50MB", "100MB", "500MB", "1GB", "5GB"}) {
        presets.append(QVariantMap{{"display", size}, {"value", size}, {"isKey", false}});
    }
    return presets;
}

QVariantList builtInExtensionGroups() {
    const QList<std::pair<const char *, QStringList>> groups{
        {"extGroupImages", {"jpg", "png", "gif", "webp", "svg", "bmp", "ico"}},
        {"extGroupDocs", {"pdf", "docx", "xlsx", "pptx", "txt", "md", "csv"}},
        {"extGroupVideo", {"mp4", "avi", "mkv", "mov", "wmv", "flv"}},
        {"extGroupAudio", {"mp3", "wav", "flac", "aac", "ogg", "wma"}},
        {"extGroupArchive", {"zip", "rar", "7z", "tar", "gz"}},
        {"extGroupInstaller", {"exe", "apk", "dmg", "iso"}},
    };
    QVariantList list;
    for (const auto &[key, words] : groups) {
        list.append(QVariantMap{{QStringLiteral("labelKey"), QString::fromLatin1(key)}, {QStringLiteral("words"), words}});
    }
    return list;
}

QString extensionWord(const QString &entry) {
    // Works on a copy, since remove changes the string in place. Inner dots go too, so ".tar.gz"
    // becomes "targz".
    return QString(entry).remove(u'.');
}

QStringList wordsOfValue(const QString &value) {
    QStringList words;
    // ".jpg, .png,,.jpg" gives jpg and png: the empty part and the repeat are dropped at the end.
    // Letter case is kept, unlike for typed text.
    for (const QString &part : value.split(u',')) {
        words.append(extensionWord(part.trimmed()));
    }
    return uniqueNonEmpty(words);
}

QStringList parseTypedExtensions(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[,\\s\\n]+"));
    QStringList words;
    for (const QString &part : text.trimmed().split(separators)) {
        const QString word = extensionWord(part.trimmed().toLower());
        // The length is measured after the dots are gone, and a longer word is left out rather
        // than cut. An empty word passes here and is dropped by uniqueNonEmpty.
        if (word.size() <= 10) {
            words.append(word);
        }
    }
    return uniqueNonEmpty(words);
}

QString valueOfWords(const QStringList &words) {
    QStringList dotted;
    for (const QString &word : words) {
        // Each word gets exactly one leading dot, so words must arrive without one, as
        // extensionWord delivers them. No words give an empty value.
        dotted.append(u'.' + word);
    }
    return dotted.join(u',');
}

bool hasKeyword(const QString &value) {
    // 5 is the length of the mark. "[ALL] , " therefore holds no keyword, and neither does an
    // empty value.
    const QString list = value.startsWith(QStringLiteral("[ALL]")) ? value.mid(5) : value;
    for (const QString &part : list.split(u',')) {
        if (!part.trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace quillmarsh::condition_value_inputs
