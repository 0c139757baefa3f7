// Every text key a QML file of the interface asks for is in the tables, except the keys the
// pages ask for without a text, which show as the key itself.
#include "l10n/text_tables.h"
#include "presentation/support/interface_test_environment.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

const QSet<QString> kKeysWithoutText = {"loading", "noCondition", "varCreateDate"};

TEST(TextKeys, EveryKeyTheInterfaceAsksForHasATextInBothLanguages) {
    static const QRegularExpression lookup(QStringLiteral("L10n\\.t\\(\\s*\"(\\w+)\""));
    const auto *zh = TextTables::instance().table("zh");
    const auto *en = TextTables::instance().table("en");
    ASSERT_TRUE(zh && en);
    int asked = 0;
    for (const QString &root : {QStringLiteral("src/presentation"), QStringLiteral("tests/presentation")}) {
        QDirIterator file(test::sourcePath(root), {"*.qml", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
        while (file.hasNext()) {
            const QString path = file.next();
            QFile source(path);
            ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(source.readAll());
            for (const auto &match : lookup.globalMatch(text)) {
                const QString key = match.captured(1);
                ++asked;
                if (!kKeysWithoutText.contains(key)) {
                    EXPECT_TRUE(zh->contains(key) && en->contains(key)) << key.toStdString() << " in " << path.toStdString();
                }
            }
        }
    }
    EXPECT_GT(asked, 0);
}

} // namespace
