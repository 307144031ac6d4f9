#pragma once
// A server's certificate and private key, both PEM.

#include <string>

namespace mrth::test {

struct TlsIdentity {
    std::string certificatePem;
    std::string privateKeyPem;
};

}  // namespace mrth::test
