/*
 * Builds one set of certificates for the whole run in a temporary directory, created on the first
 * call to Files() and kept on the heap. A gtest global environment, registered while the program
 * initialises, calls TrustOnlyTestCa before any test and deletes the files and directory after the
 * last one. ExerciseSession drives a signed-in console through a code, two statuses and a saved
 * report, checking each against the server.
 */
#include "TlsFixture.h"

#include <memory>

namespace ostiva::test {

namespace {

struct RunFiles {
    TempDir directory;
    // Declared after directory so the directory exists first and outlives the certificates on
    // destruction.
    TestCertificates certificates{directory.path().string()};
};

RunFiles& Files() {
    // No static destructor runs for this; TearDown deletes it instead.
    static RunFiles* files = new RunFiles;  // kept to the end of the program
    return *files;
}

class TlsEnvironment : public ::testing::Environment {
  public:
    // Before any test starts a thread: setenv is not safe beside getenv.
    void SetUp() override { Files().certificates.TrustOnlyTestCa(); }
    void TearDown() override {
        // The directory is removed here, while the program still runs.
        delete &Files();
    }
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TlsEnvironment);

}  // namespace

TestCertificates& RunCertificates() {
    return Files().certificates;
}

void ExerciseSession(const ServerProcess& server, Console& console, const std::string& helper) {
    ASSERT_TRUE(WaitForReady(server, helper));
    console.client->RequestNewCode();
    int32_t code = console.events.WaitForCreatedCode();
    ASSERT_NE(code, 0) << "no code created";
    std::string c = std::to_string(code);
    // In the second status, 7 is the connection number and %20 arrives as a space in timeText.
    EXPECT_EQ(server.Control("status " + c + " 1"), "OK delivered");
    EXPECT_EQ(
        server.Control("status " + c + " 2 7 203.0.113.7 192.168.1.20 2024-05-01%2010:00:00 8"),
        "OK delivered");
    ASSERT_TRUE(console.events.WaitForCount(3)) << "statuses missing";
    auto statuses = console.events.statuses();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].state, 1);
    EXPECT_EQ(statuses[1].state, 2);
    EXPECT_EQ(statuses[1].connectionNumber, 7);
    EXPECT_EQ(statuses[1].firstAddress, u"203.0.113.7");
    EXPECT_EQ(statuses[1].timeText, u"2024-05-01 10:00:00");

    AccessCode entry;
    entry.connectionNumber = 7;
    entry.company = u"Kunde AG";
    entry.customerName = u"Ana Lima";
    entry.memo = u"printer driver reinstalled";
    console.client->SaveReport(entry);
    // Waits until the server's answer lists at least one report.
    auto reports = ListOf(server.WaitFor(
        "reports " + helper, [](const std::string& answer) { return !ListOf(answer).empty(); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["company"], "Kunde AG");
    EXPECT_EQ(reports[0]["memo"], "printer driver reinstalled");
}

}  // namespace ostiva::test
