// Saved passwords in a real GNOME keyring, on a D-Bus session of this test's
// own (support/keyring-session.sh): what goes to the keyring and what stays
// in info.dat, a plain password moving over, no keyring, a locked one, and
// the real ostiva-cli signing in with the password the keyring holds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CliProcess.h"
#include "settings/SettingsKeys.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestServices.h"

namespace ostiva::test {
namespace {

class Keyring : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("OSTIVA_TEST_KEYRING"))
            OSTIVA_GTEST_MISSING_PEER(
                "no private keyring (dbus-run-session, gnome-keyring-daemon)");
    }

    // A console's settings on `text`, with the desktop keyring.
    Settings WithKeyring() const {
        Settings settings{Profile(file)};
        settings.UseSecrets(DesktopKeyring());
        return settings;
    }
    std::string FileText() const { return TempDir::Read(file); }

    static std::u16string InKeyring(SecretKind kind, std::u16string_view account,
                                    SecretStatus expected = SecretStatus::Done) {
        std::u16string value;
        EXPECT_EQ(DesktopKeyring()->Read(kind, account, &value), expected);
        return value;
    }

    // Locks the login keyring as a screen lock would.
    static void LockKeyring() {
        ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                              "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                              "array:objpath:/org/freedesktop/secrets/collection/login "
                              ">/dev/null"),
                  0);
    }

    TempDir dir;
    std::string file = dir.File("info.dat");
};

TEST_F(Keyring, SavedPasswordsGoToTheKeyringAndTheCliSignsInWithThemAfterARestart) {
    ServerProcess server;
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    const std::string serverKeys =
        "[server]\nsvr_addr=127.0.0.1\nsvr_port=" + std::to_string(server.Port()) + "\n";
    TempDir::Write(file, serverKeys);
    {
        Settings settings = WithKeyring();
        EXPECT_TRUE(settings.PasswordsInKeyring());
        ASSERT_TRUE(settings.SetHelperLogin(u"alice", u"secret-a", true));
        settings.SetProxyMode(1);
        settings.SetProxyAddress(u"127.0.0.1");
        settings.SetProxyId(u"walker");
        ASSERT_TRUE(settings.SetProxyPassword(u"proxy-secret"));
        EXPECT_FALSE(settings.TakeSecretProblem());
    }
    const std::string text = FileText();
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_NE(text.find("savepw=1"), std::string::npos) << text;
    EXPECT_NE(text.find("autologin=1"), std::string::npos) << text;

    // A new run reads them back from the keyring.
    const Settings again = WithKeyring();
    EXPECT_EQ(again.HelperPassword(), u"secret-a");
    EXPECT_EQ(again.ProxyPassword(), u"proxy-secret");
    EXPECT_EQ(InKeyring(SecretKind::HelperPassword, u"alice"), u"secret-a");
    EXPECT_EQ(InKeyring(SecretKind::ProxyPassword, u"walker@127.0.0.1"), u"proxy-secret");

    // The real console, started afresh with no password given, signs in
    // with the one the keyring holds (the proxy is not needed: the server
    // answers directly).
    CliProcess cli({{"--id", "alice"}, std::nullopt, text});
    ASSERT_TRUE(cli.IsRunning());
    const auto login = cli.NextEvent();
    ASSERT_TRUE(login) << cli.Errors();
    EXPECT_EQ((*login)["event"], "login");
    EXPECT_EQ((*login)["ok"], true) << login->dump() << cli.Errors();
    EXPECT_EQ(cli.Errors().find("secret-a"), std::string::npos);
    cli.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(cli.WaitForExit(), 0);
}

TEST_F(Keyring, APlainPasswordIsReadAsBeforeAndMovesToTheKeyringAtTheNextSave) {
    TempDir::Write(file,
                   "[helper]\nid=bob\npw=plain-b\nsavepw=1\n"
                   "[proxy]\nuse=1\naddr=127.0.0.1\nid=walker\npw=plain-p\n");
    Settings settings = WithKeyring();
    EXPECT_EQ(settings.HelperPassword(), u"plain-b");
    EXPECT_EQ(settings.ProxyPassword(), u"plain-p");
    InKeyring(SecretKind::HelperPassword, u"bob", SecretStatus::Missing);

    // The login dialog's save and the settings window's save.
    ASSERT_TRUE(settings.SetHelperLogin(u"bob", settings.HelperPassword(), false));
    ASSERT_TRUE(settings.SetProxyPassword(settings.ProxyPassword()));
    EXPECT_EQ(FileText().find("plain"), std::string::npos) << FileText();
    EXPECT_EQ(InKeyring(SecretKind::HelperPassword, u"bob"), u"plain-b");
    EXPECT_EQ(InKeyring(SecretKind::ProxyPassword, u"walker@127.0.0.1"), u"plain-p");
    EXPECT_EQ(WithKeyring().HelperPassword(), u"plain-b");

    // Clearing the proxy password clears it: the keyring's old one does not
    // come back.
    ASSERT_TRUE(settings.SetProxyPassword(u""));
    EXPECT_EQ(WithKeyring().ProxyPassword(), u"");
}

TEST_F(Keyring, WithoutAReachableKeyringThePasswordStaysInTheFile) {
    // This process only: no session bus named, no bus socket in the runtime
    // folder (the keyring's own bus runs on, unseen).
    const std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    TempDir runtime;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

    Settings settings = WithKeyring();
    EXPECT_FALSE(settings.PasswordsInKeyring());
    ASSERT_TRUE(settings.SetHelperLogin(u"carol", u"secret-c", true));
    ASSERT_TRUE(settings.SetProxyPassword(u"proxy-c"));
    EXPECT_NE(FileText().find("pw=secret-c"), std::string::npos) << FileText();
    EXPECT_NE(FileText().find("pw=proxy-c"), std::string::npos) << FileText();
    EXPECT_EQ(WithKeyring().HelperPassword(), u"secret-c");
    EXPECT_FALSE(settings.TakeSecretProblem());  // nothing to tell: as before

    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    InKeyring(SecretKind::HelperPassword, u"carol", SecretStatus::Missing);
}

TEST_F(Keyring, ALockedKeyringIsReportedAndNoPasswordIsLost) {
    TempDir::Write(file, "[helper]\nsavepw=1\n");
    ASSERT_TRUE(WithKeyring().SetHelperLogin(u"dave", u"secret-d", true));
    LockKeyring();

    // Reading: no password, a problem to tell, and the keyring's copy kept.
    Settings settings = WithKeyring();
    EXPECT_EQ(settings.HelperPassword(), u"");
    EXPECT_EQ(settings.TakeSecretProblem(), SecretStatus::Locked);
    EXPECT_FALSE(settings.TakeSecretProblem());  // told once
    InKeyring(SecretKind::HelperPassword, u"dave", SecretStatus::Locked);

    // Saving a new one: the keyring will not take it, so the file keeps it.
    ASSERT_TRUE(settings.SetHelperLogin(u"dave", u"secret-d2", true));
    EXPECT_EQ(settings.TakeSecretProblem(), SecretStatus::Refused);
    EXPECT_NE(FileText().find("pw=secret-d2"), std::string::npos) << FileText();
    EXPECT_EQ(WithKeyring().HelperPassword(), u"secret-d2");
}

}  // namespace
}  // namespace ostiva::test
