/*
 * Makes a test CA with OpenSSL when constructed and writes its certificate as PEM. It then issues
 * leaf certificates, signed by that CA or by their own key. MakeCertificate fills in the validity,
 * names and extensions from a request, and WritePem stores the certificate and the private key as
 * separate 0600 files. The private Ca struct owns the CA's key and certificate and a serial
 * counter. Failures are reported through ADD_FAILURE, while the file paths are still returned.
 */
#include "support/TestCertificates.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ostiva::test {

namespace {

// Returns null when OpenSSL cannot make the key; every caller checks for that before using it.
EVP_PKEY* NewKey() {
    return EVP_EC_gen("P-256");
}

bool AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    // With no config database, values must be complete on their own. Setting issuer and subject
    // lets "keyid" and "hash" be resolved from the certificates themselves.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) return false;
    // X509_add_ext stores its own copy, so the local extension is freed whether adding succeeded
    // or not.
    bool ok = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

// A certificate for `key` with the given subject, signed by `issuerKey` as
// `issuer` (itself when null).
X509* MakeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer,
                      EVP_PKEY* issuerKey, long notBefore, long notAfter, bool ca,
                      const std::string& altNames, long serial) {
    X509* certificate = X509_new();
    // Version value 2 is X.509 v3, the version that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Offsets are seconds from now; a negative one lies in the past, e.g. -3600 is one hour ago.
    X509_gmtime_adj(X509_getm_notBefore(certificate), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(certificate), notAfter);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Ostiva Test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // With no issuer the certificate names itself as issuer, and below it is signed with its own
    // key: self-signed.
    X509* signer = issuer ? issuer : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(signer));
    bool ok = true;
    // The CA gets critical CA:TRUE and certificate-signing usage; a leaf gets CA:FALSE and
    // server-authentication usage.
    if (ca) {
        ok = ok && AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && AddExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && AddExtension(certificate, signer, NID_basic_constraints, "CA:FALSE");
        ok = ok && AddExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
        if (!altNames.empty()) {
            ok = ok && AddExtension(certificate, signer, NID_subject_alt_name, altNames);
        }
    }
    // The subject key identifier is added for both kinds, which gives the CA the key id that
    // "keyid" later copies into each issued certificate.
    ok = ok && AddExtension(certificate, signer, NID_subject_key_identifier, "hash");
    if (issuer) ok = ok && AddExtension(certificate, signer, NID_authority_key_identifier, "keyid");
    // Because every step is chained with &&, the first failure skips the rest, including signing,
    // and the certificate is freed.
    ok = ok && X509_sign(certificate, issuerKey ? issuerKey : key, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

// Writes the certificate when one is given, otherwise the unencrypted private key. The file ends
// with mode 0600; the chmod result does not change the return value.
bool WritePem(const std::string& path, X509* certificate, EVP_PKEY* key) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return false;
    bool ok = certificate
                  ? PEM_write_X509(out, certificate) == 1
                  : PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(out);
    ::chmod(path.c_str(), 0600);
    return ok;
}

}  // namespace

struct TestCertificates::Ca {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    // Serial 1 is used by the CA itself; issued certificates take 2, 3 and so on, one per Issue
    // call.
    long nextSerial = 2;
    ~Ca() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

TestCertificates::TestCertificates(std::string directory) : directory_(std::move(directory)) {
    caFile_ = directory_ + "/ca.pem";
    emptyDirectory_ = directory_ + "/no-certificates";
    ::mkdir(emptyDirectory_.c_str(), 0700);
    ca_ = new Ca;
    ca_->key = NewKey();
    if (ca_->key != nullptr) {
        ca_->certificate = MakeCertificate(ca_->key, "Ostiva Test CA", nullptr, nullptr, -3600,
                                           365L * 24 * 3600, true, {}, 1);
    }
    if (ca_->certificate == nullptr || !WritePem(caFile_, ca_->certificate, nullptr)) {
        ADD_FAILURE() << "the test CA could not be made in " << directory_;
    }
}

TestCertificates::~TestCertificates() {
    delete ca_;
}

CertificateFiles TestCertificates::Issue(const std::string& name,
                                         const CertificateRequest& request) {
    // The paths are computed first, so they are returned even when issuing fails.
    CertificateFiles files{directory_ + "/" + name + ".pem", directory_ + "/" + name + ".key"};
    std::string altNames;
    for (const auto& dns : request.dnsNames)
        altNames += (altNames.empty() ? "" : ",") + ("DNS:" + dns);
    for (const auto& ip : request.ipAddresses)
        altNames += (altNames.empty() ? "" : ",") + ("IP:" + ip);
    EVP_PKEY* key = NewKey();
    X509* certificate = nullptr;
    if (key != nullptr && ca_->certificate != nullptr) {
        // nextSerial advances for self-signed certificates too, so serials stay unique within this
        // object.
        certificate = MakeCertificate(
            key, request.commonName, request.selfSigned ? nullptr : ca_->certificate,
            request.selfSigned ? nullptr : ca_->key, request.notBeforeSeconds,
            request.notAfterSeconds, false, altNames, ca_->nextSerial++);
    }
    // The || chain stops at the first failure, so a missing certificate never reaches WritePem.
    if (certificate == nullptr || !WritePem(files.certificate, certificate, nullptr) ||
        !WritePem(files.key, nullptr, key)) {
        ADD_FAILURE() << "the certificate " << name << " could not be made";
    }
    // Both free functions accept null, which covers the failed paths above.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return files;
}

CertificateFiles TestCertificates::Expired() {
    CertificateRequest request;
    // Valid from 30 days ago until one day ago.
    request.notBeforeSeconds = -30L * 24 * 3600;
    request.notAfterSeconds = -24L * 3600;
    return Issue("expired", request);
}

CertificateFiles TestCertificates::NotYetValid() {
    CertificateRequest request;
    // Valid from one day from now until 30 days from now.
    request.notBeforeSeconds = 24L * 3600;
    request.notAfterSeconds = 30L * 24 * 3600;
    return Issue("not-yet-valid", request);
}

CertificateFiles TestCertificates::OtherName() {
    CertificateRequest request;
    request.commonName = "other.test";
    request.dnsNames = {"other.test"};
    // This is a documentation-range address, so neither the name nor the address matches localhost
    // or 127.0.0.1.
    request.ipAddresses = {"192.0.2.10"};
    return Issue("other-name", request);
}

CertificateFiles TestCertificates::SelfSigned() {
    CertificateRequest request;
    // Every other field keeps its default, so only the signer differs from Good().
    request.selfSigned = true;
    return Issue("self-signed", request);
}

// The variables are overwritten for the whole process; OpenSSL reads them when it loads its
// default verify locations.
void TestCertificates::TrustOnlyTestCa() const {
    ::setenv("SSL_CERT_FILE", caFile_.c_str(), 1);
    ::setenv("SSL_CERT_DIR", emptyDirectory_.c_str(), 1);
}

// Reads the whole file as bytes; an unopened stream yields "".
std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace ostiva::test
