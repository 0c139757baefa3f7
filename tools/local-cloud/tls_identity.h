#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace quillmarsh::localcloud {

// A self-signed certificate for 127.0.0.1 and "localhost" with its P-256 key, made at the
// stand-in's start. Clients trust it by adding the certificate to their CA list; nothing
// needs to ignore TLS errors.
struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey privateKey;

    static TlsIdentity makeSelfSigned();
};

} // namespace quillmarsh::localcloud
