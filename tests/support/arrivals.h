#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace quillmarsh::test {

// The names of the files in a folder, sorted.
inline QStringList fileNamesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Checks that the folder holds now exactly the files it held when an answer arrived: none arrived
// after it. Answers the names it holds now.
inline QStringList expectNoneArrivedSince(const QString &folder, const QStringList &atTheAnswer) {
    const QStringList arrived = fileNamesIn(folder);
    QStringList arrivedLater = arrived;
    arrivedLater.removeIf([&](const QString &name) { return atTheAnswer.contains(name); });
    EXPECT_TRUE(arrivedLater.isEmpty()) << arrivedLater.size() << " files arrived after the answer, "
                                        << arrivedLater.first().toStdString() << " among them";
    EXPECT_EQ(arrived.size(), atTheAnswer.size());
    return arrived;
}

} // namespace quillmarsh::test
