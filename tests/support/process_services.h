#pragma once

#include "app/composition_root.h"

namespace quillmarsh::test {

// The program's services of this test process, built once by the composition root (over the
// test process's own data folder) and kept for the life of the process, so that every
// instance() accessor hands out what it built.
inline CompositionRoot &processServices() {
    static CompositionRoot *root = new CompositionRoot();
    return *root;
}

} // namespace quillmarsh::test
