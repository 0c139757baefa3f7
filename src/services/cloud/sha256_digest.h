#pragma once

#include <QByteArray>

#include <memory>

namespace quillmarsh {

// SHA-256 fed piece by piece, through OpenSSL (its assembly keeps pace with a fast download).
class Sha256Digest {
public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest &) = delete;
    Sha256Digest &operator=(const Sha256Digest &) = delete;

    void add(const QByteArray &data);
    // The 32 digest bytes; the digest is spent afterwards.
    QByteArray result();

    // The digest of a whole file; raises PlainMessageError when it cannot be read.
    static QByteArray ofFile(const QString &path);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace quillmarsh
