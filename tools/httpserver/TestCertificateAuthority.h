#pragma once
// A certificate authority made at run time for TLS tests: its own key and
// self-signed CA certificate, and server certificates for given host names
// signed by it. Nothing is stored except where the test writes the CA's PEM.

#include <memory>
#include <string>
#include <vector>

#include "httpserver/TlsIdentity.h"

namespace mrth::test {

class TestCertificateAuthority {
public:
    // A new CA named commonName; null, with the reason in error, on failure.
    static std::unique_ptr<TestCertificateAuthority> Create(const std::string& commonName,
                                                            std::string& error);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::string& CertificatePem() const { return m_certificatePem; }
    // Writes the CA certificate to path (for a client's CA setting).
    [[nodiscard]] bool WriteCertificate(const std::string& path, std::string& error) const;

    // A server identity valid for the host names (subject alternative
    // names), signed by this CA.
    [[nodiscard]] bool Issue(const std::vector<std::string>& hostNames, TlsIdentity& identity,
                             std::string& error) const;
    // A server identity for the host names that signs itself (no CA).
    [[nodiscard]] static bool SelfSigned(const std::vector<std::string>& hostNames,
                                         TlsIdentity& identity, std::string& error);

private:
    struct Keys;
    explicit TestCertificateAuthority(std::unique_ptr<Keys> keys, std::string certificatePem);

    std::unique_ptr<Keys> m_keys;
    std::string m_certificatePem;
};

}  // namespace mrth::test
