// A proxy's Negotiate token read as SPNEGO's answer: whatever it is, the
// reader stays inside it, and the Kerberos token it finds lies inside it.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "proxy/SpnegoTokens.h"

using namespace ostiva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto answer = ReadSpnegoAnswer(std::span<const uint8_t>(data, size));
    if (answer.ok() && answer.value.kerberosToken.size() > size) std::abort();
    return 0;
}
