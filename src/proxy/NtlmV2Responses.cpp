#include "proxy/NtlmV2Responses.h"

#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include "proxy/HmacMd5.h"
#include "util/Utf.h"

namespace ostiva {
namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kFileTimeEpochOffset = 11644473600ULL;
constexpr size_t kBlobHeader = 28;

std::vector<uint8_t> Utf16Le(std::string_view utf8) {
    std::vector<uint8_t> out;
    for (char16_t unit : FromUtf8(utf8)) {
        out.push_back(static_cast<uint8_t>(unit));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return out;
}

}  // namespace

NtlmHash NtlmOwfV2(std::string_view password, std::string_view user, std::string_view domain) {
    std::string upperUser(user);
    for (char& c : upperUser) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    NtlmHash ntHash = NtlmNtHash(password);
    return HmacMd5(ntHash, {Utf16Le(upperUser), Utf16Le(domain)});
}

NtlmV2Answer MakeNtlmV2Answer(const NtlmHash& owfV2, const NtlmChallenge& serverChallenge,
                              const NtlmClientChallenge& clientChallenge, uint64_t time,
                              std::span<const uint8_t> targetInfo) {
    std::vector<uint8_t> blob(kBlobHeader + targetInfo.size() + 4, 0);
    blob[0] = 1;
    blob[1] = 1;
    for (int i = 0; i < 8; ++i) blob[8 + i] = static_cast<uint8_t>(time >> (8 * i));
    std::memcpy(blob.data() + 16, clientChallenge.data(), clientChallenge.size());
    if (!targetInfo.empty()) {
        std::memcpy(blob.data() + kBlobHeader, targetInfo.data(), targetInfo.size());
    }

    NtlmV2Answer answer;
    NtlmHash proof = HmacMd5(owfV2, {serverChallenge, blob});
    answer.ntResponse.assign(proof.begin(), proof.end());
    answer.ntResponse.insert(answer.ntResponse.end(), blob.begin(), blob.end());

    NtlmHash lmProof = HmacMd5(owfV2, {serverChallenge, clientChallenge});
    std::memcpy(answer.lmResponse.data(), lmProof.data(), lmProof.size());
    std::memcpy(answer.lmResponse.data() + 16, clientChallenge.data(), clientChallenge.size());

    answer.sessionBaseKey = HmacMd5(owfV2, {proof});
    return answer;
}

uint64_t NtlmFileTimeNow() {
    using namespace std::chrono;
    auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return (kFileTimeEpochOffset * 10000000ULL) + static_cast<uint64_t>(since1970) / 100;
}

NtlmClientChallenge NtlmRandomClientChallenge() {
    // The system's random source (getrandom or /dev/urandom behind it).
    std::random_device source;
    NtlmClientChallenge challenge{};
    for (size_t i = 0; i < challenge.size(); i += 4) {
        uint32_t word = source();
        for (size_t j = 0; j < 4; ++j) challenge[i + j] = static_cast<uint8_t>(word >> (8 * j));
    }
    return challenge;
}

}  // namespace ostiva
