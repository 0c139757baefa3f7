#pragma once

#include "openssl_handles.h"

#include <QByteArray>
#include <QString>

namespace quillmarsh::localcloud {

// An Ed25519 release key made when the signer is made, as the service signs its installers:
// the signature covers the installer's 32 SHA-256 digest bytes. Tests make a second signer
// for a key the program does not trust.
class ReleaseSigner {
public:
    ReleaseSigner();

    // The raw 32-byte public key as base64, as the program is configured with it.
    QString publicKeyBase64() const;
    // The signature of the installer's SHA-256 digest, as base64.
    QString signInstaller(const QByteArray &installer) const;

    static QString sha256Hex(const QByteArray &data);

private:
    KeyHandle key_;
};

} // namespace quillmarsh::localcloud
