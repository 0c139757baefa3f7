#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace quillmarsh {

// The bytes of an answer as they come, read straight into one buffer. A long answer gets room of
// many megabytes at once, backed by large pages, so that it is neither copied as it grows nor
// faulted in page by page.
class AnswerBuffer {
public:
    // Room for `bytes` more at the end; `keep` says how many of them were filled.
    char *room(qsizetype bytes);
    void keep(qsizetype filled);

    QByteArrayView bytes() const { return bytes_; }
    // The last `bytes` kept.
    QByteArrayView last(qsizetype bytes) const { return QByteArrayView(bytes_).last(bytes); }
    bool isEmpty() const { return kept_ == 0; }
    QByteArray take() &&;

private:
    QByteArray bytes_;
    qsizetype kept_ = 0;
};

} // namespace quillmarsh
