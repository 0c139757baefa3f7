/*
 * Makes one Ed25519 key pair per signer and signs installers with it. To check a signature, hash
 * the installer with SHA-256 first and verify over those 32 bytes with the key from
 * publicKeyBase64(). A failing OpenSSL call ends in a std::runtime_error.
 */
#include "release_signer.h"

#include <QCryptographicHash>

#include <stdexcept>

namespace quillmarsh::localcloud {

ReleaseSigner::ReleaseSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
    if (!key_) {
        throw std::runtime_error("cannot make an Ed25519 release key");
    }
}

QString ReleaseSigner::publicKeyBase64() const {
    unsigned char raw[32];
    size_t size = sizeof(raw);
    if (EVP_PKEY_get_raw_public_key(key_.get(), raw, &size) != 1) {
        throw std::runtime_error("cannot read the release key");
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), static_cast<qsizetype>(size)).toBase64());
}

QString ReleaseSigner::signInstaller(const QByteArray &installer) const {
    const QByteArray digest = QCryptographicHash::hash(installer, QCryptographicHash::Sha256);
    const DigestContextHandle context(EVP_MD_CTX_new());
    unsigned char signature[64];
    size_t size = sizeof(signature);
    // Ed25519 takes no separate digest type, so that argument stays null and the one-shot
    // EVP_DigestSign() is needed. size goes in as the buffer's 64 bytes and comes back as the
    // length written.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &size, reinterpret_cast<const unsigned char *>(digest.constData()),
                       static_cast<size_t>(digest.size())) != 1) {
        throw std::runtime_error("cannot sign the installer");
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(signature), static_cast<qsizetype>(size)).toBase64());
}

QString ReleaseSigner::sha256Hex(const QByteArray &data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace quillmarsh::localcloud
