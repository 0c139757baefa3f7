#pragma once

#include <QImage>
#include <QStringList>

class QQuickWindow;

namespace quillmarsh::test {

// Every text a user can see in the window (labels, user data, fields and icon glyphs, its popups
// included) judged against what is drawn behind it: a plain text in its declared colour, at its
// own alpha and its ancestors' opacity, over the ground pixels under its ink; a text whose runs
// and links carry colours of their own (rich or styled text) by its own pixels, word by word;
// needing 4.5:1, or 3:1 for large text and glyphs. A text with content that changes no pixel,
// with nothing drawn over it, is in its ground's colour and reads 1:1. `drawn` is the window's
// settled picture; the ground is taken from a second picture with every text left out. Answers
// one line for each text that reads too faintly.
QStringList textsThatReadPoorly(QQuickWindow &window, const QImage &drawn);

} // namespace quillmarsh::test
