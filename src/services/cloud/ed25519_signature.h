#pragma once

#include <QByteArray>

namespace quillmarsh {

// Ed25519 verification through OpenSSL.
class Ed25519Signature {
public:
    static constexpr int kPublicKeySize = 32;
    static constexpr int kSignatureSize = 64;

    // Whether signature is a valid signature of message under the raw 32-byte public key.
    // A key or signature of the wrong size, or a key OpenSSL refuses, answers false.
    static bool verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);
};

} // namespace quillmarsh
