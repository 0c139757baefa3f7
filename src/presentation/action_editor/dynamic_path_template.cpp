/*
 * Turns a path or name template such as "{Year}/{Month}" into editable blocks and back. split()
 * cuts the text into tokens and literal segments; blocks(), rebuilt() and seedBoxes() number the
 * literals in that same order, so a box key names the same segment in all three. The box texts
 * live in a hash the caller owns: it is seeded from the template, changed by typing, and discarded
 * when the template is replaced as a whole. Labels, chips and the preview come from one fixed
 * table of variables.
 */
#include "presentation/action_editor/dynamic_path_template.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace quillmarsh::dynamic_path_template {

namespace {

// One row per variable; the order of the rows is the order of the chips and of the replacements in
// preview().
struct Variable {
    const char *token, *labelKey, *sample;
    // The modes overlap: the name and date tokens serve both, "{Time}", "{ParentDir}" and
    // "{Counter}" serve renaming alone, "{Quarter}" and "{Extension}" paths alone.
    bool pathMode, renameMode;
};

// A sample of nullptr is the translated text given to preview().
const Variable kVariables[] = {
    {"{FileName}", "actVarOrigNameLabel", nullptr, true, true},
    {"{Year}", "actVarYearLabel", "2026", true, true},
    {"{Month}", "actVarMonthLabel", "02", true, true},
    {"{Day}", "actVarDayLabel", "07", true, true},
    {"{Date}", "actVarDateLabel", "20260207", true, true},
    {"{Time}", "actVarTimeLabel", "1430", false, true},
    {"{ParentDir}", "actVarParentDirLabel", nullptr, false, true},
    {"{Counter}", "actVarCounterLabel", "001", false, true},
    {"{Quarter}", "actVarQuarterLabel", "Q1", true, false},
    {"{Extension}", "actVarExtLabel", "pdf", true, false},
};

// Without this box there would be nowhere to type after a last token or in an empty template.
bool needsTrailingBox(const QString &templateText, const QList<Piece> &pieces) {
    return pieces.isEmpty() || templateText.endsWith(u'}');
}

} // namespace

QList<Piece> split(const QString &templateText) {
    // The lazy match ends a token at the first "}", so "{Year}{Month}" gives two tokens, not one.
    // A lone brace matches neither branch and is skipped: "a{b" gives the literals "a" and "b".
    static const QRegularExpression pattern(QStringLiteral("(\\{.*?\\})|([^{}]+)"));
    QList<Piece> pieces;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(templateText)) {
        const QString text = match.captured(0);
        pieces.append({text.startsWith(u'{') && text.endsWith(u'}'), text});
    }
    return pieces;
}

QString boxKey(const QString &key, int ordinal) {
    return key + QStringLiteral("_t_") + QString::number(ordinal);
}

// For the key "subPath", "{Year}/{Month}" gives the token {Year}, the box "subPath_t_0" holding
// "/", the token {Month} and the empty trailing box "subPath_t_1". Tokens take no ordinal.
QVariantList blocks(const QString &key, const QString &templateText) {
    const QList<Piece> pieces = split(templateText);
    QVariantList rows;
    int ordinal = 0;
    for (const Piece &piece : pieces) {
        QVariantMap row{{QStringLiteral("isToken"), piece.isToken}, {QStringLiteral("text"), piece.text}};
        if (piece.isToken) {
            row.insert(QStringLiteral("labelKey"), tokenLabelKey(piece.text));
        } else {
            row.insert(QStringLiteral("boxKey"), boxKey(key, ordinal++));
        }
        rows.append(row);
    }
    if (needsTrailingBox(templateText, pieces)) {
        rows.append(QVariantMap{{QStringLiteral("isToken"), false}, {QStringLiteral("text"), QString()},
                                {QStringLiteral("boxKey"), boxKey(key, ordinal)}});
    }
    return rows;
}

// The template supplies the tokens and the number of literals; their wording comes from the boxes
// alone.
QString rebuilt(const QString &key, const QString &templateText, const QHash<QString, QString> &boxes) {
    const QList<Piece> pieces = split(templateText);
    QString text;
    int ordinal = 0;
    for (const Piece &piece : pieces) {
        if (piece.isToken) {
            text += piece.text;
        } else {
            text += boxes.value(boxKey(key, ordinal++));
        }
    }
    // After the loop the ordinal is that of the trailing box. Typing "x" behind "{Year}" fills box
    // 0 and gives "{Year}x", where box 0 is then the literal's own box, so the key stays the same
    // between keystrokes.
    text += boxes.value(boxKey(key, ordinal));
    return text;
}

// A box that already exists keeps its text, even an empty one, so typed text wins over the
// template.
void seedBoxes(const QString &key, const QString &templateText, QHash<QString, QString> &boxes) {
    for (const QVariant &value : blocks(key, templateText)) {
        const QVariantMap row = value.toMap();
        if (!row.value(QStringLiteral("isToken")).toBool() && !boxes.contains(row.value(QStringLiteral("boxKey")).toString())) {
            boxes.insert(row.value(QStringLiteral("boxKey")).toString(), row.value(QStringLiteral("text")).toString());
        }
    }
}

void discardBoxes(const QString &key, QHash<QString, QString> &boxes) {
    const QString prefix = key + QStringLiteral("_t_");
    for (auto box = boxes.begin(); box != boxes.end();) {
        // erase() already returns the following entry; stepping on after it would skip one.
        box = box.key().startsWith(prefix) ? boxes.erase(box) : std::next(box);
    }
}

// "a/b:c" becomes "a/bc" for "subPath" and "abc" for any other key.
QString withoutForbidden(const QString &key, const QString &text) {
    static const QRegularExpression forbidden(QStringLiteral("[:*?\"<>|]"));
    static const QRegularExpression forbiddenWithSlash(QStringLiteral("[:*?\"<>|\\\\/]"));
    return QString(text).remove(key == QStringLiteral("subPath") ? forbidden : forbiddenWithSlash);
}

// "{Date}_{Date}" without "{Date}" is "_{Date}".
QString withoutFirst(const QString &templateText, const QString &token) {
    const qsizetype at = templateText.indexOf(token);
    return at < 0 ? templateText : QString(templateText).remove(at, token.size());
}

// The comparison is exact, braces and letter case included.
QString tokenLabelKey(const QString &token) {
    for (const Variable &variable : kVariables) {
        if (token == QLatin1String(variable.token)) {
            return QString::fromLatin1(variable.labelKey);
        }
    }
    return QString();
}

QStringList pathModeTokens() {
    QStringList tokens;
    for (const Variable &variable : kVariables) {
        if (variable.pathMode) {
            tokens.append(QString::fromLatin1(variable.token));
        }
    }
    return tokens;
}

QStringList renameModeTokens() {
    QStringList tokens;
    for (const Variable &variable : kVariables) {
        if (variable.renameMode) {
            tokens.append(QString::fromLatin1(variable.token));
        }
    }
    return tokens;
}

// "{Year}/{Month}" becomes "2026/02". Tokens are replaced whatever their mode, and an unknown one
// stays as typed.
QString preview(const QString &templateText, const QString &fileSample, const QString &dirSample) {
    QString text = templateText;
    for (const Variable &variable : kVariables) {
        const QString token = QString::fromLatin1(variable.token);
        QString sample = variable.sample ? QString::fromLatin1(variable.sample) : QString();
        if (!variable.sample) {
            sample = token == QStringLiteral("{FileName}") ? fileSample : dirSample;
        }
        text.replace(token, sample);
    }
    return text;
}

} // namespace quillmarsh::dynamic_path_template
