#pragma once

#include "presentation/theme/theme_data.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

namespace quillmarsh {

// The colours the record tags of the run log and the home page choose from, by name: "accent",
// "blue", "orange", "teal", "purple", "grey", "red", "green".
QColor actionColor(const QString &name, const ThemeData &theme);
// Every name with its colour, for a page's bindings.
QVariantMap actionPalette(const ThemeData &theme);

} // namespace quillmarsh
