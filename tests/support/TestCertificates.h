#pragma once
// Certificates made by the test itself (OpenSSL, P-256 keys): a test CA and
// server certificates it issues, good or bad on purpose, written as PEM
// files into a directory of the test's. The CA file is the private trust
// store of a run (SSL_CERT_FILE, with SSL_CERT_DIR at an empty directory),
// so the machine's own store is never touched or trusted.

#include <string>
#include <vector>

namespace ostiva::test {

struct CertificateFiles {
    std::string certificate;  // PEM
    std::string key;          // PEM, unencrypted
};

struct CertificateRequest {
    std::string commonName = "localhost";
    std::vector<std::string> dnsNames = {"localhost"};
    std::vector<std::string> ipAddresses = {"127.0.0.1"};
    // Validity relative to now, in seconds.
    long notBeforeSeconds = -3600;
    long notAfterSeconds = 30L * 24 * 3600;
    // Signed by its own key instead of the test CA's.
    bool selfSigned = false;
};

class TestCertificates {
  public:
    // Makes the CA and writes "<directory>/ca.pem". Fails the current test
    // (ADD_FAILURE) when OpenSSL refuses.
    explicit TestCertificates(std::string directory);
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    const std::string& CaFile() const { return caFile_; }
    // An empty directory for SSL_CERT_DIR.
    const std::string& EmptyDirectory() const { return emptyDirectory_; }

    // Issues a certificate as `name`.pem and `name`.key.
    CertificateFiles Issue(const std::string& name, const CertificateRequest& request);

    // The good one (127.0.0.1 and localhost, valid now), an expired one, one
    // not valid yet, one for another name and a self-signed one.
    CertificateFiles Good() { return Issue("good", {}); }
    CertificateFiles Expired();
    CertificateFiles NotYetValid();
    CertificateFiles OtherName();
    CertificateFiles SelfSigned();

    // Sets SSL_CERT_FILE and SSL_CERT_DIR of this process to the private
    // store; call before any thread starts.
    void TrustOnlyTestCa() const;

  private:
    struct Ca;
    std::string directory_;
    std::string caFile_;
    std::string emptyDirectory_;
    Ca* ca_ = nullptr;
};

// The text of a file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);

}  // namespace ostiva::test
