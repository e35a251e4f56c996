// `ostiva-cli --check-connection` from the client namespace of
// scripts/test-services.sh, where only the proxies are reachable: through
// squid with each authentication scheme it reports the proxy's status, the
// schemes it offered, the scheme used, the tunnel and the key exchange, each
// with its time, and never the password; a
// wrong password fails with its reason and no SOCKS request to squid.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestServices.h"

namespace ostiva::test {
namespace {

struct SchemeCase {
    const char* name;
    const char* portKey;
    const char* userKey;
    const char* scheme;
};

void PrintTo(const SchemeCase& c, std::ostream* os) {
    *os << c.name;
}

const SchemeCase kBasic{"Basic", "SQUID_BASIC_PORT", "PROXY_USER", "Basic"};
const SchemeCase kDigest{"Digest", "SQUID_DIGEST_PORT", "PROXY_USER", "Digest"};
const SchemeCase kNtlm{"Ntlm", "SQUID_NTLM_PORT", "NTLM_USER", "NTLM"};

class CheckConnectionSchemes : public ::testing::TestWithParam<SchemeCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.IsRunning()) << server.Log();
        if (!TestServices::Listening(services.Port(GetParam().portKey))) {
            OSTIVA_GTEST_MISSING_PEER(TestServices::NotRunning(GetParam().portKey));
        }
        std::string why;
        if (::access(("/var/run/netns/" + services.Value("NETNS")).c_str(), F_OK) != 0) {
            OSTIVA_GTEST_MISSING_PEER("no network namespace " + services.Value("NETNS"));
        }
    }

    // The check's JSON lines and exit status, run inside the namespace.
    int Run(const std::string& password, std::vector<nlohmann::json>* events, std::string* output) {
        std::string settings = (dir.path() / "info.dat").string();
        std::ofstream(settings) << "[server]\nsvr_addr=127.0.0.1\nsvr_port=" << server.Port()
                                << "\n[proxy]\nuse=1\naddr=" << services.Value("NETNS_HOST_ADDR")
                                << "\nport=" << services.Value(GetParam().portKey)
                                << "\nid=" << services.Value(GetParam().userKey)
                                << "\npw=" << password << "\n";
        std::string command =
            "timeout 60 ip netns exec " + services.Value("NETNS") +
            " " OSTIVA_BINARY_DIR "/bin/ostiva-cli --check-connection --settings " + settings;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return -1;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, got);
        int status = ::pclose(pipe);
        size_t start = 0;
        while (start < output->size()) {
            size_t end = output->find('\n', start);
            if (end == std::string::npos) end = output->size();
            events->push_back(
                nlohmann::json::parse(output->substr(start, end - start), nullptr, false));
            start = end + 1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string DetailOf(const std::vector<nlohmann::json>& events,
                                const std::string& step) {
        for (const auto& event : events) {
            if (event.value("route", "") == "http_connect" && event.value("step", "") == step) {
                return event.value("detail", "");
            }
        }
        return "(none)";
    }

    const TestServices& services = TestServices::Get();
    ServerProcess server;
    TempDir dir;
};

TEST_P(CheckConnectionSchemes, ReportsTheStatusTheSchemeAndTheTunnel) {
    std::string output;
    std::vector<nlohmann::json> events;
    // ntlm_fake_auth takes any password; the others want the right one.
    const std::string password = services.Value("PROXY_PASSWORD");
    EXPECT_EQ(Run(password, &events, &output), 0) << output;
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.back().value("ok", false)) << output;
    EXPECT_EQ(events.back().value("route", ""), "http_connect") << output;
    EXPECT_EQ(DetailOf(events, "proxy_status"), "407") << output;
    EXPECT_EQ(DetailOf(events, "offered"), GetParam().scheme) << output;
    EXPECT_EQ(DetailOf(events, "scheme"), GetParam().scheme) << output;
    // Every step of the route is timed, in the order it happened.
    int lastMs = 0;
    for (const auto& event : events) {
        if (event.value("route", "") != "http_connect" || !event.contains("step")) continue;
        ASSERT_TRUE(event.contains("ms")) << event.dump();
        EXPECT_GE(event.value("ms", -1), lastMs) << event.dump();
        lastMs = event.value("ms", -1);
    }
    EXPECT_NE(DetailOf(events, "tunnel_open"), "(none)") << output;
    EXPECT_EQ(DetailOf(events, "key_exchange"), "done") << output;
    EXPECT_EQ(output.find(password), std::string::npos);
}

// The peers that check the password (ntlm_fake_auth takes any).
class CheckConnectionRefused : public CheckConnectionSchemes {};

TEST_P(CheckConnectionRefused, AWrongPasswordFailsWithItsReasonAndNoSocksRequest) {
    std::string output;
    std::vector<nlohmann::json> events;
    EXPECT_EQ(Run("wrong-Pass-1", &events, &output), 1) << output;
    ASSERT_FALSE(events.empty());
    const auto& result = events.back();
    ASSERT_TRUE(result.contains("routes")) << output;
    std::vector<std::string> causes;
    for (const auto& route : result["routes"]) causes.push_back(route.value("cause", ""));
    EXPECT_EQ(causes, (std::vector<std::string>{"refused", "credentials_refused", "not_socks_proxy",
                                                "not_socks_proxy"}))
        << output;
    EXPECT_EQ(output.find("wrong-Pass-1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Squid, CheckConnectionSchemes, ::testing::Values(kBasic, kDigest, kNtlm),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Squid, CheckConnectionRefused, ::testing::Values(kBasic, kDigest),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostiva::test
