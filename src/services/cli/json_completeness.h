#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace quillmarsh {

// Finds the end of an unframed JSON message by counting brackets outside strings. Fed
// piece by piece, so a message arriving in many chunks is scanned once. The bytes are
// UTF-8; scanning them byte by byte gives the same answer as scanning characters, since
// no byte of a multi-byte character is a bracket, a quote or a backslash.
class JsonCompletenessScanner {
public:
    void feed(QByteArrayView bytes);
    // Something was fed and the brackets are closed (or outnumbered by closing ones); the
    // JSON parse that follows decides whether the text is valid.
    bool complete() const { return fed_ && depth_ < 1; }

private:
    bool fed_ = false;
    bool inString_ = false;
    bool escape_ = false;
    qint64 depth_ = 0;
};

} // namespace quillmarsh
