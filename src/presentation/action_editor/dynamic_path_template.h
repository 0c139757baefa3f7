#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace quillmarsh {

// Path and name templates as the block editor of the action editors shows them: variable
// tokens in braces between literal segments, each literal segment edited in its own box keyed
// by the parameter key, "_t_" and the segment's ordinal.
namespace dynamic_path_template {

struct Piece {
    bool isToken = false;
    QString text;
};

// The tokens and literal segments in order; a stray "{" or "}" belongs to neither.
QList<Piece> split(const QString &templateText);
QString boxKey(const QString &key, int ordinal);
// The boxes a template shows: one per literal segment, and a trailing one when the template
// is empty or ends with a token. Maps {"isToken", "text", "labelKey", "boxKey"}.
QVariantList blocks(const QString &key, const QString &templateText);
// The template rebuilt from its tokens and the texts of the key's boxes (a segment whose box
// does not exist is left out; a non-empty trailing box is appended).
QString rebuilt(const QString &key, const QString &templateText, const QHash<QString, QString> &boxes);
// Seeds the missing boxes of the key from the template.
void seedBoxes(const QString &key, const QString &templateText, QHash<QString, QString> &boxes);
void discardBoxes(const QString &key, QHash<QString, QString> &boxes);

// Typed text without the characters a box of that key refuses; "subPath" may hold "/" and "\".
QString withoutForbidden(const QString &key, const QString &text);
// The template without the first occurrence of the token.
QString withoutFirst(const QString &templateText, const QString &token);

// The label key of a known token; empty for another.
QString tokenLabelKey(const QString &token);
// The chips of a mode: tokens in order.
QStringList pathModeTokens();
QStringList renameModeTokens();
// Every known token replaced by its sample; fileSample and dirSample are the translated texts.
QString preview(const QString &templateText, const QString &fileSample, const QString &dirSample);

} // namespace dynamic_path_template

} // namespace quillmarsh
