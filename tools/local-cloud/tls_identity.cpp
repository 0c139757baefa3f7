/*
 * Builds a key and a certificate with OpenSSL, then passes both through PEM text into Qt's types.
 * The certificate is filled in completely before it is signed, since the signature covers all its
 * fields. Steps that go through check throw std::runtime_error on failure, so no identity is
 * returned then.
 */
#include "tls_identity.h"

#include "openssl_handles.h"

#include <QUuid>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>

namespace quillmarsh::localcloud {

namespace {

// Comes to 604800 seconds, counted from the moment of creation. A process that runs longer than
// seven days would be serving an expired certificate.
constexpr long kValiditySeconds = 7L * 24 * 3600;

void check(bool ok, const char *what) {
    if (!ok) {
        throw std::runtime_error(std::string("cannot make the stand-in's certificate: ") + what);
    }
}

// The certificate is given as both issuer and subject, as fits a self-signed one. X509_add_ext
// stores a copy, so the extension made here is freed afterwards.
void addExtension(X509 *certificate, int nid, const char *value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

QByteArray pemOf(const std::function<int(BIO *)> &write) {
    const BioHandle bio(BIO_new(BIO_s_mem()));
    check(bio && write(bio.get()) == 1, "PEM");
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The pointer leads into memory owned by the BIO, so the bytes are copied before the handle
    // frees it.
    return QByteArray(data, static_cast<qsizetype>(size));
}

} // namespace

TlsIdentity TlsIdentity::makeSelfSigned() {
    const KeyHandle key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key");
    const CertificateHandle certificate(X509_new());
    check(certificate != nullptr, "certificate");
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), static_cast<long>(std::time(nullptr)));
    // Starting an hour in the past lets a client whose clock runs slightly behind accept the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValiditySeconds);
    // A name of its own for every start: clients that trust several stand-ins in turn must not
    // take one's certificate for another's.
    const QByteArray organisation = "Quillmarsh local stand-in " + QUuid::createUuid().toByteArray(QUuid::Id128);
    // This points into the certificate and is not freed here. The organisation has 26 + 32 = 58
    // characters, and OpenSSL allows 64, so the fixed text has little room to grow.
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(organisation.constData()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1,
                               -1, 0);
    // The issuer is copied from the subject, so both name entries must be in place by now.
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key.get());
    addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), NID_ext_key_usage, "serverAuth");
    // "hash" is computed from the public key, which therefore has to be set earlier.
    addExtension(certificate.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signature");

    const QByteArray certificatePem =
        pemOf([&](BIO *bio) { return PEM_write_bio_X509(bio, certificate.get()); });
    // No cipher and no passphrase are given, so the key text is unencrypted and Qt can read it
    // without a password.
    const QByteArray keyPem = pemOf([&](BIO *bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return {QSslCertificate(certificatePem, QSsl::Pem), QSslKey(keyPem, QSsl::Ec, QSsl::Pem)};
}

} // namespace quillmarsh::localcloud
