#include "services/conditions/content_keywords.h"

#include "services/conditions/condition_params.h"

#include <QFile>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <variant>

namespace quillmarsh {

namespace {

constexpr int kMaxKeywords = 5;
constexpr int64_t kDefaultMaxBytes = 104857600;
const QString kAllPrefix = QStringLiteral("[ALL]");

struct KeywordQuery {
    // The keyword text as written, without the "[ALL]" prefix.
    QString text;
    QStringList keywords;
    bool all = false;
    bool caseSensitive = false;
    int64_t maxBytes = kDefaultMaxBytes;
    bool excluding = false;
};

int64_t maxBytesOf(const std::optional<nlohmann::json> &params) {
    if (!params || !params->is_object() || !params->contains("maxBytes")) {
        return kDefaultMaxBytes;
    }
    bool ok = false;
    const qlonglong cap = jsonValueText(params->at("maxBytes")).value_or(QString()).toLongLong(&ok);
    return ok ? cap : kDefaultMaxBytes;
}

std::optional<QString> keywordEntry(const std::optional<nlohmann::json> &params) {
    if (!params || !params->is_object() || !params->contains("keyword")) {
        return std::nullopt;
    }
    return jsonValueText(params->at("keyword"));
}

// The query a condition asks, or the answer when it cannot be asked at all.
std::variant<KeywordQuery, EvaluationResult> readQuery(const ConditionItem &condition) {
    const auto params = parseJsonParams(condition.value);
    KeywordQuery query;
    query.text = keywordEntry(params).value_or(condition.value.value_or(QString())).trimmed();
    query.all = query.text.startsWith(kAllPrefix);
    if (query.all) {
        query.text = query.text.mid(kAllPrefix.size());
    }
    for (const QString &piece : query.text.split(u',')) {
        if (!piece.trimmed().isEmpty()) {
            query.keywords.append(piece.trimmed());
        }
    }
    // "[ALL]" or ",," names no keyword: matching every file would be wrong for either mode.
    if (query.keywords.isEmpty()) {
        return EvaluationResult(false, QStringLiteral("关键字为空"));
    }
    if (query.keywords.size() > kMaxKeywords) {
        return EvaluationResult(false, QStringLiteral("关键字过多（") + QString::number(query.keywords.size()) +
                                           QStringLiteral("个），最多支持5个"));
    }
    query.maxBytes = maxBytesOf(params);
    if (params && params->is_object() && params->contains("caseSensitive")) {
        query.caseSensitive = parseBool(params->at("caseSensitive")).value_or(false);
    }
    query.excluding = condition.operator_ == ConditionOperator::notContains;
    return query;
}

EvaluationResult answerAll(const KeywordQuery &query, const QList<bool> &found) {
    QStringList missing;
    for (qsizetype i = 0; i < query.keywords.size(); ++i) {
        if (!found[i]) {
            missing.append(query.keywords[i]);
        }
    }
    if (missing.isEmpty()) {
        return {true, QStringLiteral("内容包含全部关键字: ") + query.text};
    }
    return {false, QStringLiteral("内容未包含全部关键字，缺少: ") + missing.join(QStringLiteral(", "))};
}

EvaluationResult answerAny(const KeywordQuery &query, const std::optional<QString> &first) {
    if (query.excluding) {
        return first ? EvaluationResult(false, QStringLiteral("内容包含关键字: ") + *first)
                     : EvaluationResult(true, QStringLiteral("内容关键字匹配: ") + query.text);
    }
    return first ? EvaluationResult(true, QStringLiteral("内容关键字匹配: ") + query.text)
                 : EvaluationResult(false, QStringLiteral("内容关键字不匹配: ") + query.text);
}

// Runs on a worker thread and touches nothing but its own file. Holds one chunk plus a tail of
// the longest keyword's length, so that a keyword split between chunks is found; the decoder
// keeps a character split between chunks too.
EvaluationResult scanContent(const QString &path, const KeywordQuery &query, qint64 chunkBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {false, QStringLiteral("内容读取失败: ") + file.errorString()};
    }
    QStringList needles = query.keywords;
    if (!query.caseSensitive) {
        std::transform(needles.begin(), needles.end(), needles.begin(), [](const QString &k) { return k.toLower(); });
    }
    qsizetype tail = 0;
    for (const QString &needle : needles) {
        tail = std::max(tail, needle.size());
    }
    QList<bool> found(needles.size(), false);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString window;
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    while (!(query.all && !found.contains(false))) {
        const qint64 read = file.read(chunk.data(), chunkBytes);
        if (read < 0) {
            return {false, QStringLiteral("内容读取失败: ") + file.errorString()};
        }
        if (read == 0) {
            break;
        }
        const QString text = decoder.decode(QByteArrayView(chunk.constData(), read));
        window.append(query.caseSensitive ? text : text.toLower());
        for (qsizetype i = 0; i < needles.size(); ++i) {
            found[i] = found[i] || window.contains(needles[i]);
            if (found[i] && !query.all) {
                return answerAny(query, query.keywords[i]);
            }
        }
        window = window.right(tail);
    }
    return query.all ? answerAll(query, found) : answerAny(query, std::nullopt);
}

} // namespace

QCoro::Task<EvaluationResult> evaluateContentKeywordMatch(const FileHandle &file, const ConditionItem &condition,
                                                          qint64 chunkBytes) {
    auto asked = readQuery(condition);
    if (auto *answer = std::get_if<EvaluationResult>(&asked)) {
        co_return *answer;
    }
    const KeywordQuery query = std::get<KeywordQuery>(std::move(asked));
    const int64_t size = file.facts().size;
    if (size > query.maxBytes) {
        co_return EvaluationResult(false, QStringLiteral("文件过大，跳过内容匹配: ") + QString::number(size) +
                                              QStringLiteral(" bytes > ") + QString::number(query.maxBytes) +
                                              QStringLiteral(" bytes"));
    }
    co_return co_await QtConcurrent::run(scanContent, file.path(), query, chunkBytes);
}

} // namespace quillmarsh
