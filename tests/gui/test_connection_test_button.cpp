// The settings window's "Test connection" button, driven like a user: the
// proxy typed into the window (not saved) is what the test uses, behind a
// firewall that drops the direct path (the ostiva-rt-drop namespace of
// scripts/route-race-peers.sh) it reports the way through squid, and with
// the direct path refused and no proxy it reports why, in Japanese too;
// through squid with each authentication scheme it names what the proxy
// offered and the scheme used. Never the password typed into the window.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <map>
#include <sstream>

#include "settings/SettingsKeys.h"
#include "support/ScopedEnvironment.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestServices.h"
#include "ui/controls/Translations.h"
#include "ui/windows/CSettingDlg.h"

using namespace ostiva;

namespace {

// Reads the KEY=VALUE file that the route-race peers script leaves behind. A missing file gives an
// empty map, which initTestCase detects through the absent SQUID_PORT.
std::map<std::string, std::string> ReadPeers() {
    std::map<std::string, std::string> values;
    std::ifstream in("/tmp/ostiva-route-race/env");
    std::string line;
    while (std::getline(in, line)) {
        auto equals = line.find('=');
        // Splits at the first '=', so a value may itself contain '='. A repeated key keeps its
        // last value, and lines without '=' are skipped.
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// Moves this thread, and the threads it starts from now on, into `name`.
bool EnterNamespace(const std::string& name) {
    // O_CLOEXEC keeps the namespace descriptor out of any process the test starts.
    int fd = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // setns needs privilege to change the network namespace; on failure the thread stays where it
    // was and the caller's QVERIFY fails. Closing the descriptor afterwards does not leave the
    // namespace.
    bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
}

template <class T>
T* Find(QWidget* parent, const char* name) {
    // findChild searches all descendants by object name and returns null when none matches. The
    // name constants of CSettingDlg must therefore match the window's object names.
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// Typed as the proxy password in the drop test, then searched for in the report to show it is
// never echoed.
const char* const kPassword = "Hidden-Pass-9";

}  // namespace

// QtTest runs the slots in declaration order, and a namespace entered by one slot stays in effect
// for the next. This is why the squid slot returns to the starting namespace first.
class ConnectionTestButtonTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void reportsTheWayThroughTheTypedProxyBehindADroppingFirewall();
    void reportsEveryReasonInJapaneseWhenNoRouteWorks();
    void reportsWhatEachSquidOfferedAndTheSchemeUsed_data();
    void reportsWhatEachSquidOfferedAndTheSchemeUsed();
    void cleanupTestCase();

  private:
    QString RunTest(CSettingDlg& dialog);
    void TypeProxy(CSettingDlg& dialog, const std::string& address, const std::string& port,
                   const std::string& id, const std::string& password);
    Settings WriteSettings() const;

    // Filled when main builds the test object, before any slot runs.
    std::map<std::string, std::string> peers_ = ReadPeers();
    test::ServerProcess server_;
    TempDir dir_;
    // Descriptor of the namespace the process started in, kept open so later slots and cleanup can
    // return to it; it is -1 until initTestCase opens it.
    int rootNamespace_ = -1;
};

void ConnectionTestButtonTest::initTestCase() {
    QVERIFY2(server_.IsRunning(), server_.Log().c_str());
    if (peers_.count("SQUID_PORT") == 0) {
        OSTIVA_QTEST_MISSING_PEER(
            "no route-race peers; scripts/route-race-peers.sh start makes them");
    }
    // Opened here, before any slot calls EnterNamespace, so it refers to the starting namespace.
    rootNamespace_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
}

void ConnectionTestButtonTest::cleanupTestCase() {
    // Returns the thread to the starting namespace before closing the descriptor; skipped when the
    // open failed.
    if (rootNamespace_ >= 0) {
        ::setns(rootNamespace_, CLONE_NEWNET);
        ::close(rootNamespace_);
    }
}

// The saved settings: the server, and no proxy.
Settings ConnectionTestButtonTest::WriteSettings() const {
    std::string path = (dir_.path() / "info.dat").string();
    // Each call overwrites info.dat with the running server's port and the proxy turned off. Each
    // slot therefore starts from the same saved state, whatever an earlier dialog did.
    std::ofstream(path) << "[server]\nsvr_addr=127.0.0.1\nsvr_port=" << server_.Port()
                        << "\n[proxy]\nuse=0\n";
    return Settings(Profile(path));
}

QString ConnectionTestButtonTest::RunTest(CSettingDlg& dialog) {
    auto* button = Find<QPushButton>(&dialog, CSettingDlg::kTestConnectionButton);
    // A missing button or report, or a test still running after 30 seconds, yields an empty
    // string. The caller's contains checks then fail and print that empty report.
    if (!button) return {};
    QTest::mouseClick(button, Qt::LeftButton);
    // The button comes back when the test has ended.
    if (!QTest::qWaitFor([&] { return button->isEnabled(); }, 30000)) return {};
    auto* report = Find<QPlainTextEdit>(&dialog, CSettingDlg::kConnectionReport);
    return report ? report->toPlainText() : QString();
}

// Turns the proxy on in the window and types its fields.
void ConnectionTestButtonTest::TypeProxy(CSettingDlg& dialog, const std::string& address,
                                         const std::string& port, const std::string& id,
                                         const std::string& password) {
    // One click turns the proxy on because WriteSettings saves use=0. A second TypeProxy on the
    // same dialog would turn it off again.
    QTest::mouseClick(Find<QCheckBox>(&dialog, CSettingDlg::kUseProxy), Qt::LeftButton);
    Find<QLineEdit>(&dialog, CSettingDlg::kProxyAddress)->setText(QString::fromStdString(address));
    Find<QLineEdit>(&dialog, CSettingDlg::kProxyPort)->setText(QString::fromStdString(port));
    Find<QLineEdit>(&dialog, CSettingDlg::kProxyId)->setText(QString::fromStdString(id));
    Find<QLineEdit>(&dialog, CSettingDlg::kProxyPassword)
        ->setText(QString::fromStdString(password));
}

void ConnectionTestButtonTest::reportsTheWayThroughTheTypedProxyBehindADroppingFirewall() {
    QVERIFY(EnterNamespace(peers_["DROP_NETNS"]));
    Settings settings = WriteSettings();
    // Snapshot of the saved file taken before the dialog opens. It is compared at the end to show
    // the test used the typed proxy without saving it.
    std::string before = [&] {
        std::ifstream in(dir_.path() / "info.dat");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    CSettingDlg dialog(nullptr, settings);
    dialog.show();
    TypeProxy(dialog, peers_["DROP_PROXY_ADDR"], peers_["SQUID_PORT"], "tester", kPassword);

    QString report = RunTest(dialog);
    // Built to match FailureRouteHttpConnect's text with the typed "host:port".
    QString proxy = QStringLiteral("HTTP proxy %1:%2")
                        .arg(QString::fromStdString(peers_["DROP_PROXY_ADDR"]),
                             QString::fromStdString(peers_["SQUID_PORT"]));
    QVERIFY2(report.contains(QStringLiteral("The server was reached through: ") + proxy),
             qPrintable(report));
    QVERIFY2(report.contains(proxy + QStringLiteral(": tunnel open")), qPrintable(report));
    QVERIFY2(report.contains(proxy + QStringLiteral(": key exchange done")), qPrintable(report));
    // Only the prefix is checked, because the port is the server's; the report still lists the
    // direct route as tried.
    QVERIFY2(report.contains(QStringLiteral("direct connection to 127.0.0.1:")),
             qPrintable(report));
    QVERIFY(!report.contains(QLatin1String(kPassword)));
    // The test used the edits; the file is as it was.
    std::ifstream in(dir_.path() / "info.dat");
    std::stringstream after;
    after << in.rdbuf();
    QCOMPARE(after.str(), before);
}

void ConnectionTestButtonTest::reportsEveryReasonInJapaneseWhenNoRouteWorks() {
    QVERIFY(EnterNamespace(peers_["REFUSE_NETNS"]));
    // The cast holds because main constructs a QApplication.
    auto& app = *static_cast<QApplication*>(QCoreApplication::instance());
    Translations::Install(app, QLocale(QStringLiteral("ja_JP")));
    {
        // The dialog lives in its own scope, so it is destroyed before English is installed again
        // below.
        CSettingDlg dialog(nullptr, WriteSettings());
        dialog.show();
        QCOMPARE(Find<QPushButton>(&dialog, CSettingDlg::kTestConnectionButton)->text(),
                 QStringLiteral("接続テスト"));
        QString report = RunTest(dialog);
        QVERIFY2(report.contains(QStringLiteral("どの経路でもサーバーに接続できませんでした")),
                 qPrintable(report));
    }
    // Restores English so later slots, which compare English report text, are not affected.
    Translations::Install(app, QLocale(QStringLiteral("en_US")));
}

// Each row names the TestServices keys for the squid's port, user and password, plus the scheme
// texts expected on the "offered" and "used" report lines. Both NTLM rows expect the plain name
// "NTLM".
void ConnectionTestButtonTest::reportsWhatEachSquidOfferedAndTheSchemeUsed_data() {
    QTest::addColumn<QString>("portKey");
    QTest::addColumn<QString>("userKey");
    QTest::addColumn<QString>("passwordKey");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("used");
    QTest::newRow("Basic") << "SQUID_BASIC_PORT"
                           << "PROXY_USER"
                           << "PROXY_PASSWORD"
                           << "Basic"
                           << "Basic";
    QTest::newRow("Digest") << "SQUID_DIGEST_PORT"
                            << "PROXY_USER"
                            << "PROXY_PASSWORD"
                            << "Digest"
                            << "Digest";
    QTest::newRow("NTLM") << "SQUID_NTLM_PORT"
                          << "NTLM_USER"
                          << "PROXY_PASSWORD"
                          << "NTLM"
                          << "NTLM";
    QTest::newRow("NTLMv2") << "SQUID_NTLMV2_PORT"
                            << "NTLMV2_USER"
                            << "NTLMV2_PASSWORD"
                            << "NTLM"
                            << "NTLM";
    // For Negotiate, the "used" text also says the ticket came from the typed user and password.
    QTest::newRow("Negotiate") << "SQUID_NEGOTIATE_PORT"
                               << "KERBEROS_USER"
                               << "KERBEROS_PASSWORD"
                               << "Negotiate"
                               << "Negotiate (ticket from the proxy user and password)";
}

// From the client namespace of scripts/test-services.sh, which reaches the
// proxies and not the server, through the squid of each scheme typed into
// the window; the Negotiate squid's ticket comes from the typed user and
// password, in the test realm of scripts/auth-services.sh.
void ConnectionTestButtonTest::reportsWhatEachSquidOfferedAndTheSchemeUsed() {
    QFETCH(QString, portKey);
    QFETCH(QString, userKey);
    QFETCH(QString, passwordKey);
    QFETCH(QString, offered);
    QFETCH(QString, used);
    const test::TestServices& services = test::TestServices::Get();
    const int port = services.Port(portKey.toStdString());
    // The peers listen on the machine's loopback, seen from its namespace.
    QVERIFY(::setns(rootNamespace_, CLONE_NEWNET) == 0);
    // Checking the port only after returning to the starting namespace matters. An earlier slot
    // leaves the thread in the drop or refuse namespace, from which the loopback listener would
    // not be seen.
    if (!test::TestServices::Listening(port)) {
        OSTIVA_QTEST_MISSING_PEER(test::TestServices::NotRunning(portKey.toStdString()).c_str());
    }
    std::string why;
    // On failure, EnterClientNamespace writes its reason into why, which becomes the failure
    // message.
    QVERIFY2(services.EnterClientNamespace(&why), why.c_str());
    // Points Kerberos at the test realm's krb5.conf for this slot only; the ScopedEnvironment
    // restores the variable when the slot ends.
    test::ScopedEnvironment config("KRB5_CONFIG",
                                   services.Value("AUTH_SERVICES_DIR") + "/krb5.conf");
    // The credential cache is a file in the temp dir that this test never writes. No existing
    // ticket is used, so a Negotiate ticket has to come from the typed credentials.
    test::ScopedEnvironment cache("KRB5CCNAME", "FILE:" + (dir_.path() / "no-ccache").string());

    const std::string password = services.Value(passwordKey.toStdString());
    CSettingDlg dialog(nullptr, WriteSettings());
    dialog.show();
    TypeProxy(dialog, services.Value("NETNS_HOST_ADDR"), std::to_string(port),
              services.Value(userKey.toStdString()), password);
    QString report = RunTest(dialog);
    QString proxy = QStringLiteral("HTTP proxy %1:%2")
                        .arg(QString::fromStdString(services.Value("NETNS_HOST_ADDR")))
                        .arg(port);
    // 407 is the HTTP status a proxy sends when it requires authentication. Its presence shows the
    // report went through the proxy's authentication challenge rather than skipping it.
    QVERIFY2(report.contains(proxy + QStringLiteral(": the proxy answered: 407")),
             qPrintable(report));
    QVERIFY2(report.contains(proxy + QStringLiteral(": authentication offered: ") + offered),
             qPrintable(report));
    QVERIFY2(report.contains(proxy + QStringLiteral(": authentication used: ") + used),
             qPrintable(report));
    QVERIFY2(report.contains(proxy + QStringLiteral(": key exchange done")), qPrintable(report));
    // The password differs per row and must not appear anywhere in the report.
    QVERIFY(!report.contains(QString::fromStdString(password)));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // English is installed before any slot runs, because most assertions compare English texts
    // from the string table.
    Translations::Install(app, QLocale(QStringLiteral("en_US")));
    ConnectionTestButtonTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_connection_test_button.moc"
