/*
 * Initialises OpenSSL explicitly, with the flag that leaves out its exit handler.
 */
#include "platform/crypto_library.h"

#include <openssl/crypto.h>

namespace quillmarsh::platform {

void initCryptoLibrary() {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace quillmarsh::platform
