#include "platform/path_rules.h"

#include <QStringList>

#include <utility>

namespace quillmarsh::path_rules {

bool isAbsolute(const QString &path) {
    return path.startsWith(kSeparator);
}

QString join(const QString &base, const QString &part) {
    if (part.isEmpty()) {
        return base;
    }
    if (base.isEmpty() || isAbsolute(part)) {
        return part;
    }
    if (base.endsWith(kSeparator)) {
        return base + part;
    }
    return base + kSeparator + part;
}

namespace {
// Whether the segment starting at start is empty, "." or "..".
bool isEmptyOrDotSegment(QStringView path, qsizetype start) {
    const auto endsAt = [&path](qsizetype at) { return at == path.size() || path[at] == kSeparator; };
    if (endsAt(start)) {
        return true;
    }
    return path[start] == u'.' && (endsAt(start + 1) || (path[start + 1] == u'.' && endsAt(start + 2)));
}

// True when the lexical normal form is the path itself: no empty, "." or ".." segment and no
// trailing separator (the root aside). Most paths are already normal, so this spares a split; it
// looks only at the start of each segment, going from separator to separator.
bool isAlreadyNormal(const QString &path) {
    if (isRoot(path)) {
        return true;
    }
    if (path.endsWith(kSeparator) || (!path.startsWith(kSeparator) && isEmptyOrDotSegment(path, 0))) {
        return false;
    }
    for (qsizetype at = path.indexOf(kSeparator); at >= 0; at = path.indexOf(kSeparator, at + 1)) {
        if (isEmptyOrDotSegment(path, at + 1)) {
            return false;
        }
    }
    return true;
}
} // namespace

QString normalize(const QString &path) {
    if (path.isEmpty() || isAlreadyNormal(path)) {
        return path;
    }
    const bool absolute = isAbsolute(path);
    QStringList kept;
    for (const QString &segment : path.split(kSeparator, Qt::SkipEmptyParts)) {
        if (segment == QLatin1String(".")) {
            continue;
        }
        if (segment == QLatin1String("..")) {
            if (!kept.isEmpty() && kept.last() != QLatin1String("..")) {
                kept.removeLast();
            } else if (!absolute) {
                kept.append(segment);
            }
            continue;
        }
        kept.append(segment);
    }
    const QString joined = kept.join(kSeparator);
    if (absolute) {
        return kSeparator + joined;
    }
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

namespace {
// The text with each lone surrogate replaced by U+FFFD. Qt's case mapping replaces them only once
// it has met a letter whose case changes, so without this a path's lower case would depend on
// where it was cut: "/A/\ude00x" whole, or "/A" and "\ude00x" each on its own.
QString withLoneSurrogatesReplaced(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

// The lower case of a path: one of ASCII letters by hand (most paths), any other through the
// case tables, code point by code point, so that the lower case of a path is that of its parts
// joined.
QString lowerCase(QString path) {
    bool ascii = true;
    bool upper = false;
    for (const QChar c : std::as_const(path)) {
        ascii = ascii && c.unicode() < 0x80;
        upper = upper || (c >= u'A' && c <= u'Z');
    }
    if (!ascii) {
        return withLoneSurrogatesReplaced(std::move(path)).toLower();
    }
    if (upper) {
        for (QChar &c : path) {
            if (c >= u'A' && c <= u'Z') {
                c = QChar(c.unicode() + (u'a' - u'A'));
            }
        }
    }
    return path;
}
} // namespace

QString normalizeIgnoringCase(const QString &path) {
    return lowerCase(normalize(path));
}

bool equals(const QString &a, const QString &b) {
    return normalize(a) == normalize(b);
}

bool equalsIgnoringCase(const QString &a, const QString &b) {
    return normalizeIgnoringCase(a) == normalizeIgnoringCase(b);
}

bool isInsideNormal(QStringView child, QStringView folder) {
    if (isRoot(folder)) {
        return child.size() > 1 && child.startsWith(kSeparator);
    }
    return child.size() > folder.size() && child.startsWith(folder) && child[folder.size()] == kSeparator;
}

bool isInside(const QString &child, const QString &folder) {
    return isInsideNormal(normalize(child), normalize(folder));
}

bool isInsideIgnoringCase(const QString &child, const QString &folder) {
    return isInsideNormal(normalizeIgnoringCase(child), normalizeIgnoringCase(folder));
}

namespace {
// The last place of c in text, -1 when there is none, read from the end: a name's separator or
// dot stands near it.
qsizetype lastIndexIn(QStringView text, QChar c) {
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] == c) {
            return i;
        }
    }
    return -1;
}
} // namespace

QStringView baseNameIn(QStringView path) {
    while (path.size() > 1 && path.endsWith(kSeparator)) {
        path.chop(1);
    }
    if (isRoot(path)) {
        return {};
    }
    return path.sliced(lastIndexIn(path, kSeparator) + 1);
}

QString baseName(const QString &path) {
    return baseNameIn(path).toString();
}

QStringView extensionIn(QStringView name) {
    const qsizetype dot = lastIndexIn(name, u'.');
    return dot <= 0 ? QStringView() : name.sliced(dot);
}

QString extension(const QString &path) {
    return extensionIn(baseNameIn(path)).toString();
}

QString baseNameWithoutExtension(const QString &path) {
    const QStringView name = baseNameIn(path);
    return name.chopped(extensionIn(name).size()).toString();
}

QString parent(const QString &path) {
    const QString normal = normalize(path);
    const qsizetype slash = normal.lastIndexOf(kSeparator);
    if (slash < 0) {
        return QStringLiteral(".");
    }
    if (slash == 0) {
        return QString(kSeparator);
    }
    return normal.left(slash);
}

} // namespace quillmarsh::path_rules
