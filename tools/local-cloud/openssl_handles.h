/*
 * Ties each OpenSSL object to the free call of its type, so a handle releases it on leaving its
 * scope, also on an early return or an exception.
 */
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace quillmarsh::localcloud {

// Owning handles of the OpenSSL objects the stand-in makes.
struct OpenSslDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
    void operator()(X509 *certificate) const { X509_free(certificate); }
    // Frees this one BIO, not a chain linked behind it.
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, OpenSslDeleter>;
using DigestContextHandle = std::unique_ptr<EVP_MD_CTX, OpenSslDeleter>;
using CertificateHandle = std::unique_ptr<X509, OpenSslDeleter>;
using BioHandle = std::unique_ptr<BIO, OpenSslDeleter>;

} // namespace quillmarsh::localcloud
