#include "services/conditions/content_keywords.h"

#include "services/conditions/condition_params.h"

#include <QFile>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <bitset>
#include <cstring>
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
        return EvaluationResult(false, QStringLiteral("关键字过多（") +
                                           QString::number(query.keywords.size()) +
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

// QString::toLower without its per-character table walk for ASCII, which most text is. Every
// other character of the basic plane lowers one to one, but for U+0130 (which lowers to two) and
// surrogates: a text holding those is left to QString::toLower whole.
QString lowered(QString text) {
    char16_t *chars = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = chars[i];
        if (c < 0x80) {
            chars[i] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
        } else if (QChar::isSurrogate(c) || c == 0x0130) {
            return text.toLower();
        } else {
            chars[i] = static_cast<char16_t>(QChar::toLower(char32_t{c}));
        }
    }
    return text;
}

// Finds several keywords in one pass over a text: a table of their first characters picks the
// places worth comparing, so the cost hardly grows with the number of keywords.
class KeywordFinder {
public:
    explicit KeywordFinder(const QStringList &keywords) : keywords_(keywords) {
        for (const QString &keyword : keywords_) {
            firstCharacters_.set(keyword.front().unicode());
        }
    }

    // Marks every keyword that occurs in the text.
    void find(QStringView text, QList<bool> &found) const {
        const char16_t *chars = text.utf16();
        const qsizetype size = text.size();
        for (qsizetype at = 0; at < size; ++at) {
            if (firstCharacters_.test(chars[at])) {
                markAt(chars + at, size - at, found);
            }
        }
    }

    qsizetype longest() const {
        qsizetype length = 0;
        for (const QString &keyword : keywords_) {
            length = std::max(length, keyword.size());
        }
        return length;
    }

private:
    void markAt(const char16_t *chars, qsizetype left, QList<bool> &found) const {
        for (qsizetype k = 0; k < keywords_.size(); ++k) {
            const QString &keyword = keywords_[k];
            if (keyword.front() == chars[0] && keyword.size() <= left &&
                std::memcmp(chars, keyword.constData(),
                            static_cast<size_t>(keyword.size()) * sizeof(char16_t)) == 0) {
                found[k] = true;
            }
        }
    }

    QStringList keywords_;
    std::bitset<65536> firstCharacters_;
};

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
        std::transform(needles.begin(), needles.end(), needles.begin(),
                       [](const QString &k) { return k.toLower(); });
    }
    const KeywordFinder finder(needles);
    const qsizetype tail = finder.longest();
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
        window.append(query.caseSensitive ? text : lowered(text));
        finder.find(window, found);
        if (const qsizetype first = found.indexOf(true); first >= 0 && !query.all) {
            return answerAny(query, query.keywords[first]);
        }
        window = window.right(tail);
    }
    return query.all ? answerAll(query, found) : answerAny(query, std::nullopt);
}

} // namespace

QCoro::Task<EvaluationResult> evaluateContentKeywordMatch(const FileHandle &file,
                                                          const ConditionItem &condition, qint64 chunkBytes) {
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
