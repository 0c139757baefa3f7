/*
 * Computes SHA-256 over an OpenSSL context that the constructor starts, add() feeds and result()
 * finishes. ofFile() runs that same sequence over a file, so a large file is not held in memory
 * whole.
 */
#include "services/cloud/sha256_digest.h"

#include "core/error_text.h"

#include <QFile>
#include <QString>

#include <openssl/evp.h>

#include <stdexcept>

namespace quillmarsh {

namespace {
// 1 MiB a read: a file of 2.5 MiB takes two full reads and one of half that size.
constexpr qint64 kFileChunk = 1 << 20;
}

struct Sha256Digest::Context {
    struct Deleter {
        void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Deleter> handle{EVP_MD_CTX_new()};
};

Sha256Digest::Sha256Digest() : context_(std::make_unique<Context>()) {
    if (!context_->handle || EVP_DigestInit_ex(context_->handle.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
}

// Defined here because unique_ptr needs the complete Context to delete it, and the header only
// declares that type.
Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::add(const QByteArray &data) {
    EVP_DigestUpdate(context_->handle.get(), data.constData(), static_cast<size_t>(data.size()));
}

QByteArray Sha256Digest::result() {
    // The buffer has room for OpenSSL's largest digest and is cut to the 32 bytes actually
    // written.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_->handle.get(), reinterpret_cast<unsigned char *>(digest.data()), &size);
    digest.truncate(static_cast<qsizetype>(size));
    return digest;
}

QByteArray Sha256Digest::ofFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw PlainMessageError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    Sha256Digest digest;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kFileChunk);
        // An empty read alone is no failure; only the file's error state tells one apart. An empty
        // file gives the digest of no input.
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError) {
            throw PlainMessageError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        }
        digest.add(chunk);
    }
    return digest.result();
}

} // namespace quillmarsh
