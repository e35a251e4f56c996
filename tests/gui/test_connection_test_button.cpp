// The settings window's "Test connection" button, driven like a user: the
// proxy typed into the window (not saved) is what the test uses, behind a
// firewall that drops the direct path (the ostiva-rt-drop namespace of
// scripts/route-race-peers.sh) it reports the way through squid, and with
// the direct path refused and no proxy it reports why, in Japanese too.
// Never the password typed into the window.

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
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestServices.h"
#include "ui/controls/Translations.h"
#include "ui/windows/CSettingDlg.h"

using namespace ostiva;

namespace {

std::map<std::string, std::string> ReadPeers() {
    std::map<std::string, std::string> values;
    std::ifstream in("/tmp/ostiva-route-race/env");
    std::string line;
    while (std::getline(in, line)) {
        auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// Moves this thread, and the threads it starts from now on, into `name`.
bool EnterNamespace(const std::string& name) {
    int fd = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
}

template <class T>
T* Find(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

const char* const kPassword = "Hidden-Pass-9";

}  // namespace

class ConnectionTestButtonTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void reportsTheWayThroughTheTypedProxyBehindADroppingFirewall();
    void reportsEveryReasonInJapaneseWhenNoRouteWorks();
    void cleanupTestCase();

  private:
    QString RunTest(CSettingDlg& dialog);
    Settings WriteSettings() const;

    std::map<std::string, std::string> peers_ = ReadPeers();
    test::ServerProcess server_;
    TempDir dir_;
    int rootNamespace_ = -1;
};

void ConnectionTestButtonTest::initTestCase() {
    QVERIFY2(server_.IsRunning(), server_.Log().c_str());
    if (peers_.count("SQUID_PORT") == 0) {
        OSTIVA_QTEST_MISSING_PEER(
            "no route-race peers; scripts/route-race-peers.sh start makes them");
    }
    rootNamespace_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
}

void ConnectionTestButtonTest::cleanupTestCase() {
    if (rootNamespace_ >= 0) {
        ::setns(rootNamespace_, CLONE_NEWNET);
        ::close(rootNamespace_);
    }
}

// The saved settings: the server, and no proxy.
Settings ConnectionTestButtonTest::WriteSettings() const {
    std::string path = (dir_.path() / "info.dat").string();
    std::ofstream(path) << "[server]\nsvr_addr=127.0.0.1\nsvr_port=" << server_.Port()
                        << "\n[proxy]\nuse=0\n";
    return Settings(Profile(path));
}

QString ConnectionTestButtonTest::RunTest(CSettingDlg& dialog) {
    auto* button = Find<QPushButton>(&dialog, CSettingDlg::kTestConnectionButton);
    if (!button) return {};
    QTest::mouseClick(button, Qt::LeftButton);
    // The button comes back when the test has ended.
    if (!QTest::qWaitFor([&] { return button->isEnabled(); }, 30000)) return {};
    auto* report = Find<QPlainTextEdit>(&dialog, CSettingDlg::kConnectionReport);
    return report ? report->toPlainText() : QString();
}

void ConnectionTestButtonTest::reportsTheWayThroughTheTypedProxyBehindADroppingFirewall() {
    QVERIFY(EnterNamespace(peers_["DROP_NETNS"]));
    Settings settings = WriteSettings();
    std::string before = [&] {
        std::ifstream in(dir_.path() / "info.dat");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    CSettingDlg dialog(nullptr, settings);
    dialog.show();
    QTest::mouseClick(Find<QCheckBox>(&dialog, CSettingDlg::kUseProxy), Qt::LeftButton);
    Find<QLineEdit>(&dialog, CSettingDlg::kProxyAddress)
        ->setText(QString::fromStdString(peers_["DROP_PROXY_ADDR"]));
    Find<QLineEdit>(&dialog, CSettingDlg::kProxyPort)
        ->setText(QString::fromStdString(peers_["SQUID_PORT"]));
    Find<QLineEdit>(&dialog, CSettingDlg::kProxyId)->setText(QStringLiteral("tester"));
    Find<QLineEdit>(&dialog, CSettingDlg::kProxyPassword)->setText(QLatin1String(kPassword));

    QString report = RunTest(dialog);
    QString proxy = QStringLiteral("HTTP proxy %1:%2")
                        .arg(QString::fromStdString(peers_["DROP_PROXY_ADDR"]),
                             QString::fromStdString(peers_["SQUID_PORT"]));
    QVERIFY2(report.contains(QStringLiteral("The server was reached through: ") + proxy),
             qPrintable(report));
    QVERIFY2(report.contains(proxy + QStringLiteral(": tunnel open")), qPrintable(report));
    QVERIFY2(report.contains(proxy + QStringLiteral(": key exchange done")), qPrintable(report));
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
    auto& app = *static_cast<QApplication*>(QCoreApplication::instance());
    Translations::Install(app, QLocale(QStringLiteral("ja_JP")));
    {
        CSettingDlg dialog(nullptr, WriteSettings());
        dialog.show();
        QCOMPARE(Find<QPushButton>(&dialog, CSettingDlg::kTestConnectionButton)->text(),
                 QStringLiteral("接続テスト"));
        QString report = RunTest(dialog);
        QVERIFY2(report.contains(QStringLiteral("どの経路でもサーバーに接続できませんでした")),
                 qPrintable(report));
    }
    Translations::Install(app, QLocale(QStringLiteral("en_US")));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Translations::Install(app, QLocale(QStringLiteral("en_US")));
    ConnectionTestButtonTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_connection_test_button.moc"
