#pragma once

#include <QString>

#include <cstdint>

namespace quillmarsh {

// A size condition's value in bytes: a number with an optional fraction and an optional unit
// b, kb, mb, gb or tb in any case (steps of 1024), rounded half away from zero; otherwise a
// whole number taken as bytes (a sign allowed), and 0 for any other text.
int64_t parseFileSize(const QString &text);

// "512 B", "1.5 KB", "10.0 MB", "2.0 GB": one decimal from a kilobyte up.
QString formatFileSize(int64_t bytes);

} // namespace quillmarsh
