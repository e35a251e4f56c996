// An NTLM Type 2 token from the proxy, then the Type 3 that answers it
// (version 1, and version 2 when it carries target information);
// also the zero-terminated Base64 decoder against small capacities.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "proxy/Base64.h"
#include "proxy/NtlmMessages.h"

using namespace ostiva;

namespace {
void Require(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    // The decoder writes at most its capacity: guard bytes stay untouched.
    for (size_t capacity : {0u, 1u, 7u, 64u, 512u}) {
        std::vector<uint8_t> out(capacity + 8, 0xA5);
        size_t n = Base64Decode(text.c_str(), out.data(), capacity);
        for (size_t i = capacity; i < out.size(); ++i) Require(out[i] == 0xA5);
        if (n != kBase64Overflow) Require(n < capacity && out[n] == 0);
    }

    auto challenge = ReadNtlmType2(text);
    if (!challenge.ok()) return 0;
    Require(text.size() <= kNtlmMaxTokenChars);
    // Identity from the input too, so odd names reach the Type 3 builder.
    std::string_view id(text.data(), std::min<size_t>(text.size(), 40));
    auto identity = MakeNtlmIdentity(id, text.substr(0, 20), "fuzz-host");
    if (!identity.ok()) return 0;
    auto type3 = MakeNtlmType3(identity.value, challenge.value);
    Require(type3.ok() && type3.value.size() >= 112 && type3.value.size() <= 112 + 3 * 64);

    // The NTLMv2 answer when the challenge carries target information: it
    // lies inside the message, and the Type 3 carries it back whole.
    auto type2 = ReadNtlmType2Message(text);
    Require(type2.ok());
    if (type2.value.targetInfo.empty()) return 0;
    Require(type2.value.targetInfo.size() <= kNtlmMaxType2Bytes - 48);
    if (!NtlmTargetTimestamp(type2.value.targetInfo).ok()) return 0;
    auto type3v2 = MakeNtlmType3V2(identity.value, type2.value, {}, 0);
    Require(type3v2.ok() &&
            type3v2.value.size() == type3.value.size() + 24 + type2.value.targetInfo.size());
    return 0;
}
