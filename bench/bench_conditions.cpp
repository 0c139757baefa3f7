// Condition evaluation over a large real folder tree, against the bare status query it builds on,
// the content keyword scan over 200 MB of text, and how long a runaway user pattern holds the
// event loop before it gives up (the bound is about 100 ms). The tree and the text are made once per run
// in a temporary folder and removed at the end.
#include "platform/date_time.h"
#include "platform/file_facts.h"
#include "services/conditions/condition_evaluator.h"
#include "services/conditions/user_pattern.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace quillmarsh;

namespace {

// Together these make 100 * 1000 = 100,000 small files and 20 * 10,000,000 = 200,000,000 bytes of
// text. BM_ContentKeywords computes its byte rate from the last two constants, not from the files
// on disk, so makeTexts has to write exactly that much.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kTextFiles = 20;
constexpr qint64 kTextFileBytes = 10 * 1000 * 1000;

// Owns the temporary folder, which is removed when the object is destroyed; the paths in both
// lists lie inside it and are of no use afterwards.
struct Fixture {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/quillmarsh-bench-XXXXXX")};
    std::vector<QString> files;
    std::vector<QString> texts;
};

// Borrowed from main, which sets it once the files exist and clears it after the run. The
// benchmarks dereference it unchecked, so they can only run in between.
Fixture *fixture = nullptr;

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

void makeTree(Fixture &f) {
    static const char *const extensions[] = {".txt", ".log", ".md", ".csv", ".jpg", ".tmp", ".pdf", ""};
    static const char *const stems[] = {"file_", "report_", "invoice_", "IMG_", "notes-"};
    // A fixed seed, so a given build makes the same names and sizes in every run and its timings
    // stay comparable.
    std::mt19937 random(42);
    f.files.reserve(kFolders * kFilesPerFolder);
    for (int d = 0; d < kFolders; ++d) {
        // Padded to three digits: folder 7 becomes "d007", the name that tenLeafTree refers to.
        const QString folder = f.root.path() + QStringLiteral("/d%1").arg(d, 3, 10, QChar(u'0'));
        QDir().mkpath(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            // The index keeps names unique within a folder whatever stem and extension are drawn,
            // for example "report_12.pdf"; an empty extension gives a bare "report_12".
            const QString path = folder + u'/' + QLatin1String(stems[random() % 5]) + QString::number(i) +
                                 QLatin1String(extensions[random() % 8]);
            // Sizes run from 0 to 4095 bytes, so empty files occur too.
            writeFile(path, QByteArray(static_cast<qsizetype>(random() % 4096), 'x'));
            f.files.push_back(path);
        }
    }
}

void makeTexts(Fixture &f) {
    static const char *const words[] = {"Lorem ",    "ipsum ",       "dolor ",      "sit ",
                                        "amet, ",    "consectetur ", "Adipiscing ", "elit. ",
                                        "文件整理 ", "规则 ",        "\n"};
    std::mt19937 random(7);
    QDir().mkpath(f.root.path() + QStringLiteral("/texts"));
    for (int t = 0; t < kTextFiles; ++t) {
        QByteArray content;
        // The last word may run past the target by a few bytes; the spare 64 take that without
        // another allocation before the truncation brings the file to its exact size.
        content.reserve(kTextFileBytes + 64);
        while (content.size() < kTextFileBytes) {
            content.append(words[random() % 11]);
        }
        content.truncate(kTextFileBytes);
        const QString path = f.root.path() + QStringLiteral("/texts/t%1.txt").arg(t);
        writeFile(path, content);
        f.texts.push_back(path);
    }
}

// The value goes into the JSON unescaped, so callers must pass it escaped already: "\\\\d" in the
// source is \\d in the text, which JSON decodes to \d. All three arguments are filled in one pass,
// so a percent sign in a value is not taken for a placeholder.
QString leaf(const char *type, const char *op, const QString &value) {
    return QStringLiteral(
               R"({"type":"%1","label":"","op":"%2","value":"%3","isGroup":false,"exclude":false})")
        .arg(QLatin1String(type), QLatin1String(op), value);
}

QString group(const char *logic, const QStringList &items) {
    return QStringLiteral(R"({"isGroup":true,"logic":"%1","items":[%2],"exclude":false})")
        .arg(QLatin1String(logic), items.join(u','));
}

// Ten leaves: name patterns, extension lists, a size range, modification times, excluded paths.
QString tenLeafTree(const QString &root) {
    // The top level is a plain array, and evaluateAll asks for RuleMatchMode::all over it. Of the
    // two paths named, makeTree creates d007 but no "archive".
    return u'[' +
           QStringList{leaf("name", "matches", QStringLiteral("^[a-zA-Z]+[_-]\\\\d+$")),
                       leaf("ext", "contains", QStringLiteral("txt,log,md,csv")),
                       group("AND", {leaf("size", "greaterThan", QStringLiteral("10")),
                                     leaf("size", "lessThan", QStringLiteral("1mb"))}),
                       group("OR", {leaf("mtime", "after", QStringLiteral("30")),
                                    leaf("mtime", "before", QStringLiteral("2000-01-01"))}),
                       leaf("path", "equals", root + QStringLiteral("/d007")),
                       leaf("pathExclude", "equals", root + QStringLiteral("/archive")),
                       group("OR", {leaf("name", "matches", QStringLiteral("(report|invoice)")),
                                    leaf("ext", "notContains", QStringLiteral("tmp,bak"))})}
               .join(u',') +
           u']';
}

// The files are evaluated one after another, each call being given the tree as JSON text. The task
// holds its own copy of that text but only references to the evaluator and the list, so both must
// outlive it.
QCoro::Task<int> evaluateAll(ConditionEvaluator &evaluator, QString tree, const std::vector<QString> &files) {
    int matched = 0;
    for (const QString &path : files) {
        const EvaluationResult result =
            co_await evaluator.evaluateFromConditionsJson(tree, path, RuleMatchMode::all);
        matched += result.matches ? 1 : 0;
    }
    co_return matched;
}

QCoro::Task<int> scanAll(ConditionEvaluator &evaluator, ConditionItem condition,
                         const std::vector<QString> &files) {
    int matched = 0;
    for (const QString &path : files) {
        // Lives in the loop body, so the handle stays valid until the awaited evaluation of this
        // file has finished.
        const FileHandle file(path);
        const EvaluationResult result = co_await evaluator.evaluate(condition, path, file);
        matched += result.matches ? 1 : 0;
    }
    co_return matched;
}

} // namespace

static void BM_StatOnly(benchmark::State &state) {
    for (auto _ : state) {
        int64_t total = 0;
        for (const QString &path : fixture->files) {
            // Dereferenced without a check: the files must still be there, as they are until main
            // ends.
            total += platform::readFileFacts(path)->size;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fixture->files.size()));
}
BENCHMARK(BM_StatOnly)->Unit(benchmark::kMillisecond);

static void BM_EvaluateTree(benchmark::State &state) {
    ConditionEvaluator evaluator(false, &DateTime::now);
    const QString tree = tenLeafTree(fixture->root.path());
    int matched = 0;
    for (auto _ : state) {
        // Overwritten on each pass, so the counter shows the matches of one pass, not a sum over
        // iterations.
        matched = QCoro::waitFor(evaluateAll(evaluator, tree, fixture->files));
    }
    state.counters["matched"] = matched;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fixture->files.size()));
}
BENCHMARK(BM_EvaluateTree)->Unit(benchmark::kMillisecond);

static void BM_ContentKeywords(benchmark::State &state) {
    ConditionEvaluator evaluator(false, &DateTime::now);
    ConditionItem condition;
    condition.type = ConditionType::contentKeywordMatch;
    condition.operator_ = ConditionOperator::contains;
    // None occurs, so every byte is read.
    condition.value = QStringLiteral("quillmarsh,invoice-2024,合同编号,zebra,Xylophone");
    int matched = 0;
    for (auto _ : state) {
        matched = QCoro::waitFor(scanAll(evaluator, condition, fixture->texts));
    }
    // Expected to be 0, as the words used by makeTexts contain none of the keywords.
    state.counters["matched"] = matched;
    state.SetBytesProcessed(state.iterations() * kTextFiles * kTextFileBytes);
}
// The scan runs on a worker thread while this one waits: measure wall time.
BENCHMARK(BM_ContentKeywords)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pattern that backtracks without end on a 50-character name: one search, on the calling thread.
static void BM_RunawayPatternGivesUp(benchmark::State &state) {
    // The space is optional, so a run of 49 letters can be divided among the repetitions at any of
    // its 48 gaps, 2^48 ways in all. The final "!" fits neither \w nor \s, so each of them fails
    // at the end anchor.
    const std::shared_ptr<const UserPattern> pattern = UserPattern::of(QStringLiteral(R"(^(\w+\s?)*$)"));
    const QString name = QString(49, u'a') + u'!';
    bool found = true;
    for (auto _ : state) {
        found = pattern->search(name).found;
    }
    if (found) {
        state.SkipWithError("the runaway pattern matched");
    }
}
BENCHMARK(BM_RunawayPatternGivesUp)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // Must exist before the benchmarks, since QCoro::waitFor spins a Qt event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto made = std::make_unique<Fixture>();
    if (!made->root.isValid()) {
        qFatal("cannot create the benchmark folder");
    }
    // Both steps come before the benchmarks start, so no timing includes them, but they run even
    // when a filter selects a single benchmark.
    makeTree(*made);
    makeTexts(*made);
    fixture = made.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0; // the temporary folder goes with `made`
}
