#pragma once

#include "presentation/theme/theme_data.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace quillmarsh {

// The colours of the tags of records and reports (run log, home page, feedback), by name:
// "accent", "blue", "orange", "teal", "purple", "grey", "darkGrey", "red", "green". A tag is its
// text in the colour on that colour at a tenth or so, so each hue is a shade of its own per
// brightness, dark enough on the light ground and light enough on the dark one to read at 4.5:1.
// The run log's and the home page's counters and marks take the same colours.
QColor tagColor(const QString &name, const ThemeData &theme);
// Every name, in a fixed order.
QStringList tagNames();
// Every name with its colour, for a page's bindings.
QVariantMap tagPalette(const ThemeData &theme);

} // namespace quillmarsh
