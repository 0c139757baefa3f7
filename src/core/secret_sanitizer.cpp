#include "core/secret_sanitizer.h"

#include <QRegularExpression>

#include <vector>

namespace quillmarsh {

namespace {

struct MaskRule {
    QRegularExpression pattern;
    QString replacement;
};

MaskRule rule(const QString &pattern, const QString &replacement) {
    return {QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption), replacement};
}

const std::vector<MaskRule> &maskRules() {
    // A key that names a secret: anything ending in "token", "password", "passwd" or "pwd".
    const QString secretKey = QStringLiteral(R"re([\w-]*token|[\w-]*password|[\w-]*passwd|[\w-]*pwd)re");
    // "code" counts only as a whole key, so statusCode or error_code stay readable.
    const QString jsonKey = secretKey + QStringLiteral("|code|authorization");
    static const std::vector<MaskRule> rules = {
        // "key": "value" with JSON escapes inside the value.
        rule(QStringLiteral(R"re(("(?:%1)"\s*:\s*")(?:[^"\\]|\\.)*")re").arg(jsonKey),
             QStringLiteral(R"re(\1***")re")),
        // The same inside a JSON text that was itself escaped into a string: \"key\":\"value\".
        rule(QStringLiteral(R"re((\\"(?:%1)\\"\s*:\s*\\")(?:(?!\\").)*(\\"))re").arg(jsonKey),
             QStringLiteral(R"re(\1***\2)re")),
        rule(QStringLiteral(R"re(\b(bearer\s+)[^\s"',;]+)re"), QStringLiteral(R"re(\1***)re")),
        // Other authorization schemes keep their name: "Authorization: Basic ***".
        rule(
            QStringLiteral(
                R"re(\b(authorization\s*:\s*)((?:basic|digest|negotiate|token)\s+)?(?!bearer\b)[^\s"',;]+)re"),
            QStringLiteral(R"re(\1\2***)re")),
        rule(QStringLiteral(R"re(\b(%1)(\s*:\s*)[^\s"',;&]+)re").arg(secretKey),
             QStringLiteral(R"re(\1\2***)re")),
        rule(QStringLiteral(R"re(\b(%1|code)=[^&\s"'#,;]+)re").arg(secretKey),
             QStringLiteral(R"re(\1=***)re")),
    };
    return rules;
}

} // namespace

QString SecretSanitizer::sanitize(const QString &text) {
    QString result = text;
    for (const MaskRule &maskRule : maskRules()) {
        result.replace(maskRule.pattern, maskRule.replacement);
    }
    return result;
}

} // namespace quillmarsh
