/*
 * Checks one Ed25519 signature with OpenSSL's one-shot EVP calls. The key and the context are held
 * by unique_ptr, so they are freed on every return path.
 */
#include "services/cloud/ed25519_signature.h"

#include <openssl/evp.h>

#include <memory>

namespace quillmarsh {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

const unsigned char *bytes(const QByteArray &data) {
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

bool Ed25519Signature::verify(const QByteArray &publicKey, const QByteArray &message,
                              const QByteArray &signature) {
    // OpenSSL is given the fixed sizes below, not the arrays' own, so a shorter array would be
    // read past its end without this test.
    if (publicKey.size() != kPublicKeySize || signature.size() != kSignatureSize) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, KeyDeleter> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), kPublicKeySize));
    const std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // Only 1 means valid; OpenSSL may also answer a negative number, which would count as true
    // without the comparison.
    return EVP_DigestVerify(context.get(), bytes(signature), kSignatureSize, bytes(message),
                            static_cast<size_t>(message.size())) == 1;
}

} // namespace quillmarsh
