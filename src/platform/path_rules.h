#pragma once

#include <QString>
#include <QStringView>

// The one place that knows how paths are written on this platform. On Linux "/" is the
// only separator ("\" is an ordinary name character), absolute means a leading "/" and
// the root is "/". Callers compare exactly unless ignoring case fails safe for them.
namespace quillmarsh::path_rules {

inline constexpr QChar kSeparator = u'/';

// True for a path that starts at the root.
bool isAbsolute(const QString &path);
// True for the root itself.
inline bool isRoot(QStringView path) {
    return path.size() == 1 && path.front() == kSeparator;
}

// Joins two parts with one separator; an absolute second part wins.
QString join(const QString &base, const QString &part);

// Lexical normal form: repeated separators collapsed, "." removed, ".." folded into its
// parent (never above the root), no trailing separator except on the root itself.
// Touches no file system; an empty path stays empty.
QString normalize(const QString &path);

// Normal form folded to lower case, for comparisons that ignore case. A lone surrogate reads as
// U+FFFD wherever it stands, so the form of a path is that of its parts joined.
QString normalizeIgnoringCase(const QString &path);

// Exact comparison of two normalised paths.
bool equals(const QString &a, const QString &b);
bool equalsIgnoringCase(const QString &a, const QString &b);

// True when child lies strictly inside folder (exact comparison, normalised).
bool isInside(const QString &child, const QString &folder);
bool isInsideIgnoringCase(const QString &child, const QString &folder);
// The same for two paths already in normal form.
bool isInsideNormal(QStringView child, QStringView folder);

// Last component ("" for the root); a trailing separator is ignored.
QString baseName(const QString &path);
// The same, read in place.
QStringView baseNameIn(QStringView path);

// Extension of the last component with its dot (".gz" for "a.tar.gz"); "" when there is
// none or when the only dot starts the name (".bashrc").
QString extension(const QString &path);
// The same of a name (a last component), read in place.
QStringView extensionIn(QStringView name);

// Last component without its extension.
QString baseNameWithoutExtension(const QString &path);

// Folder that holds the path ("/" for a child of the root, "." for a bare name).
QString parent(const QString &path);

} // namespace quillmarsh::path_rules
