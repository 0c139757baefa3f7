#pragma once

namespace quillmarsh::platform {

// Sets the crypto library (OpenSSL, which libzip also uses for the names of its temporary
// files) up to keep its state until the process is gone. Left to itself it frees the state of
// every thread from an exit handler, while a pooled worker thread that used it may still be
// ending: Qt's wait for a thread returns before the thread's own clean-up has run, and that
// clean-up then frees the same state a second time. Call first thing in an entry point, before
// anything uses the library; a later call changes nothing.
void initCryptoLibrary();

} // namespace quillmarsh::platform
