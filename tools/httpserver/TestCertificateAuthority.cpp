/*
 * Makes P-256 keys and X.509 certificates in memory through OpenSSL and hands them out as PEM.
 * Create builds a self-signed CA whose key and certificate stay in Keys; Issue signs a fresh
 * server key's certificate with them, while SelfSigned needs no CA. The three share
 * MakeCertificate, where a null issuer means the certificate names itself as issuer. Failures come
 * back as a null pointer or false with the reason in error.
 */
#include "httpserver/TestCertificateAuthority.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace mrth::test {
namespace {

// With the two days ahead, a certificate is valid for a window of 49 hours around its creation.
constexpr long ValidBeforeNowSeconds = 60 * 60;          // leeway for clocks
constexpr long ValidAfterNowSeconds = 2 * 24 * 60 * 60;  // far beyond any test

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertificatePointer = std::unique_ptr<X509, decltype(&X509_free)>;
using BioPointer = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Reports the oldest queued OpenSSL error after what, then empties the queue so that a later
// failure can't report a stale one. With an empty queue the text ends in "unknown error".
std::string OpenSslError(const char* what) {
    char text[256] = "unknown error";
    const unsigned long code = ERR_get_error();
    if (code != 0) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return std::string(what) + ": " + text;
}

// The pointer is empty when generation fails, so callers test it before use.
KeyPointer NewKey() {
    return KeyPointer(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
}

// Builds an extension from OpenSSL's configuration text. The context supplies the certificates
// that some values are computed from: "hash" needs the subject's public key already set, and
// "keyid" reads the issuer's subject key identifier.
bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* const extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not adding worked.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

struct Extension {
    int nid;
    std::string value;
};

// A certificate of subjectKey named commonName, signed by issuerKey: by the
// issuer certificate's name, or its own name when issuer is null.
CertificatePointer MakeCertificate(EVP_PKEY* subjectKey, const std::string& commonName,
                                   X509* issuer, EVP_PKEY* issuerKey,
                                   const std::vector<Extension>& extensions, std::string& error) {
    // The smart pointer owns the certificate from here on, so each early return frees it.
    CertificatePointer certificate(X509_new(), X509_free);
    if (!certificate) {
        error = OpenSslError("X509_new");
        return CertificatePointer(nullptr, X509_free);
    }
    X509* const cert = certificate.get();
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
    X509_NAME* const subject = X509_get_subject_name(cert);
    // The chain stops at the first step that fails. Version 2 is how X.509 encodes v3, which
    // extensions require. The serial is random with its top bit of 63 set, so it is positive and
    // never zero. The issuer name is set last because a self-signed certificate copies its own
    // subject, which has to hold the CN by then.
    const bool built =
        X509_set_version(cert, 2) == 1 && serial && BN_rand(serial.get(), 63, 0, 0) == 1 &&
        BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) != nullptr &&
        X509_gmtime_adj(X509_getm_notBefore(cert), -ValidBeforeNowSeconds) != nullptr &&
        X509_gmtime_adj(X509_getm_notAfter(cert), ValidAfterNowSeconds) != nullptr &&
        X509_set_pubkey(cert, subjectKey) == 1 &&
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                   -1, 0) == 1 &&
        X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : subject) ==
            1;
    if (!built) {
        error = OpenSslError("building the certificate");
        return CertificatePointer(nullptr, X509_free);
    }
    // Extensions go in before signing because the signature covers them. A self-signed certificate
    // acts as its own issuer here.
    for (const Extension& extension : extensions) {
        if (!AddExtension(cert, issuer != nullptr ? issuer : cert, extension.nid,
                          extension.value.c_str())) {
            error = OpenSslError("adding a certificate extension");
            return CertificatePointer(nullptr, X509_free);
        }
    }
    // X509_sign returns the signature's size on success, so zero is the failure value.
    if (X509_sign(cert, issuerKey, EVP_sha256()) == 0) {
        error = OpenSslError("X509_sign");
        return CertificatePointer(nullptr, X509_free);
    }
    return certificate;
}

// The data pointer refers to memory the BIO owns, so the bytes are copied out before the caller
// frees it.
std::string ReadBio(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// Writes the key unencrypted, since no cipher is given. Identity is assigned once both writes have
// succeeded, so a failure leaves it as it was.
bool ToPem(X509* certificate, EVP_PKEY* key, TlsIdentity& identity, std::string& error) {
    BioPointer certificateBio(BIO_new(BIO_s_mem()), BIO_free);
    BioPointer keyBio(BIO_new(BIO_s_mem()), BIO_free);
    if (!certificateBio || !keyBio || PEM_write_bio_X509(certificateBio.get(), certificate) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        error = OpenSslError("writing PEM");
        return false;
    }
    identity.certificatePem = ReadBio(certificateBio.get());
    identity.privateKeyPem = ReadBio(keyBio.get());
    return true;
}

// Joins the names into the one string OpenSSL expects: "a.test" and "b.test" become
// "DNS:a.test,DNS:b.test".
std::string SubjectAltNames(const std::vector<std::string>& hostNames) {
    std::string names;
    for (const std::string& host : hostNames) {
        if (!names.empty()) names += ',';
        names += "DNS:" + host;
    }
    return names;
}

}  // namespace

// Defined here so that the header needs no OpenSSL types.
struct TestCertificateAuthority::Keys {
    KeyPointer key{nullptr, EVP_PKEY_free};
    CertificatePointer certificate{nullptr, X509_free};
};

TestCertificateAuthority::TestCertificateAuthority(std::unique_ptr<Keys> keys,
                                                   std::string certificatePem)
    : m_keys(std::move(keys)), m_certificatePem(std::move(certificatePem)) {}

// Defaulted here, where Keys is complete, because unique_ptr can't delete an incomplete type.
TestCertificateAuthority::~TestCertificateAuthority() = default;

std::unique_ptr<TestCertificateAuthority> TestCertificateAuthority::Create(
    const std::string& commonName, std::string& error) {
    auto keys = std::make_unique<Keys>();
    keys->key = NewKey();
    if (!keys->key) {
        error = OpenSslError("generating the CA key");
        return nullptr;
    }
    // A null issuer with the CA's own key makes this self-signed. CA:TRUE and keyCertSign let
    // clients accept it as a signer, and its subject key identifier is what Issue's authority key
    // identifier refers to.
    keys->certificate = MakeCertificate(keys->key.get(), commonName, nullptr, keys->key.get(),
                                        {{NID_basic_constraints, "critical,CA:TRUE"},
                                         {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                         {NID_subject_key_identifier, "hash"}},
                                        error);
    if (!keys->certificate) return nullptr;
    // ToPem writes the private key too, but just the certificate's PEM is kept; the key stays in
    // Keys for signing.
    TlsIdentity pem;
    if (!ToPem(keys->certificate.get(), keys->key.get(), pem, error)) return nullptr;
    return std::unique_ptr<TestCertificateAuthority>(
        new TestCertificateAuthority(std::move(keys), std::move(pem.certificatePem)));
}

bool TestCertificateAuthority::WriteCertificate(const std::string& path, std::string& error) const {
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + path;
        return false;
    }
    const bool written = std::fwrite(m_certificatePem.data(), 1, m_certificatePem.size(), file) ==
                         m_certificatePem.size();
    // fclose flushes buffered bytes, so it can fail after a complete fwrite, for instance on a
    // full disk. It runs even after a short write, so the file is closed either way.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) error = "cannot write " + path;
    return written && closed;
}

bool TestCertificateAuthority::Issue(const std::vector<std::string>& hostNames,
                                     TlsIdentity& identity, std::string& error) const {
    // The first name becomes the CN below, and front() on an empty vector is undefined.
    if (hostNames.empty()) {
        error = "no host name to issue for";
        return false;
    }
    const KeyPointer key = NewKey();
    if (!key) {
        error = OpenSslError("generating a server key");
        return false;
    }
    // The first host name is the CN, and all of them go into the subject alternative names.
    // "keyid:always" makes the build fail if the CA's key identifier can't be obtained.
    const CertificatePointer certificate =
        MakeCertificate(key.get(), hostNames.front(), m_keys->certificate.get(), m_keys->key.get(),
                        {{NID_basic_constraints, "critical,CA:FALSE"},
                         {NID_key_usage, "critical,digitalSignature"},
                         {NID_ext_key_usage, "serverAuth"},
                         {NID_subject_alt_name, SubjectAltNames(hostNames)},
                         {NID_subject_key_identifier, "hash"},
                         {NID_authority_key_identifier, "keyid:always"}},
                        error);
    return certificate && ToPem(certificate.get(), key.get(), identity, error);
}

bool TestCertificateAuthority::SelfSigned(const std::vector<std::string>& hostNames,
                                          TlsIdentity& identity, std::string& error) {
    if (hostNames.empty()) {
        error = "no host name to issue for";
        return false;
    }
    const KeyPointer key = NewKey();
    if (!key) {
        error = OpenSslError("generating a server key");
        return false;
    }
    // The server key signs its own certificate and CA:FALSE marks it as no authority, so a client
    // that trusts just a test CA has no chain to it.
    const CertificatePointer certificate =
        MakeCertificate(key.get(), hostNames.front(), nullptr, key.get(),
                        {{NID_basic_constraints, "critical,CA:FALSE"},
                         {NID_key_usage, "critical,digitalSignature"},
                         {NID_ext_key_usage, "serverAuth"},
                         {NID_subject_alt_name, SubjectAltNames(hostNames)}},
                        error);
    return certificate && ToPem(certificate.get(), key.get(), identity, error);
}

}  // namespace mrth::test
