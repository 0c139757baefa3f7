#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

namespace quillmarsh::test {

// A page or control gallery that the all-pages test loads in every look and the screenshot run
// draws. Each issue that builds a page adds its row to allSurfaces().
struct Surface {
    QString name;
    QString file; // under the source tree
    QSize size;
    QVariantMap properties;
};

QList<Surface> allSurfaces();

} // namespace quillmarsh::test
