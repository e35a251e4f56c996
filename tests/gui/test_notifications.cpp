// The main window's desktop notifications against a recording notification
// service (support/notification-recorder.py) on a D-Bus session bus this
// program starts for itself: which status changes are sent, in which words,
// not while the window is active or "helper"/"notify" is 0, and activating
// one brings the window forward with its code selected.

#include <signal.h>
#include <stdio.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>
#include <cstdlib>
#include <fstream>

#include "HelperDlgFixture.h"
#include "support/TestServices.h"
#include "ui/controls/Translations.h"

using namespace ostiva;
using namespace ostiva::test;

namespace {

// The private bus, started before the application touches D-Bus.
struct PrivateBus {
    // Pid of the forked daemon, parsed from its second output line; zero means there is nothing to
    // stop.
    pid_t pid = 0;
    // Non-empty only when the daemon could not be started; `initTestCase` then fails or skips with
    // this text.
    QString error;

    // With `--print-address=1 --print-pid=1` the daemon writes its address and then its pid to
    // stdout. The export must happen before `QApplication` exists, so the application and the
    // recorder started later both inherit this bus.
    void Start() {
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        char address[512] = {};
        char pidText[32] = {};
        // If either line is missing, the environment is left unchanged and only `error` records
        // the failure.
        if (out == nullptr || !::fgets(address, sizeof address, out) ||
            !::fgets(pidText, sizeof pidText, out)) {
            error = QStringLiteral("dbus-daemon could not be started");
            if (out) ::pclose(out);
            return;
        }
        ::pclose(out);
        // `atol` stops at the newline `fgets` kept, so "4242\n" gives 4242.
        pid = static_cast<pid_t>(std::atol(pidText));
        // `trimmed` drops the kept newline, so the exported address has no line end.
        QByteArray value(address);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", value.trimmed().constData(), 1);
    }
    ~PrivateBus() {
        if (pid > 0) ::kill(pid, SIGTERM);
    }
};

// Set in `main` before `qExec`, so `initTestCase` can read a start failure from it.
PrivateBus* bus = nullptr;

}  // namespace

class NotificationsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void readyConnectedAndEndedAreSentWhileTheWindowIsInactive();
    void notifyZeroOrAnActiveWindowSendsNone();
    void activatingANoticeRaisesTheWindowWithItsCodeSelected();

  private:
    // The next Notify call the service recorded.
    QJsonObject NextCall(int timeoutMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        QByteArray line;
        // Polls with `qWait` rather than blocking, so the window's pending work runs while the
        // test waits for the recorder's line.
        while (line.isEmpty() && timer.elapsed() < timeoutMs) {
            // The window's call is answered in this event loop.
            if (!recorder_.canReadLine())
                QTest::qWait(20);
            else
                line = recorder_.readLine().trimmed();
        }
        // On timeout the result is an empty object, so a notification that never came shows up as
        // failed comparisons against empty values.
        if (line.isEmpty()) return {};
        const QJsonObject call = QJsonDocument::fromJson(line).object();
        if (call.isEmpty()) qWarning("not a recorded call: %s", line.constData());
        return call;
    }
    // True only if no record arrived within 400 ms of processed events; a call later than that is
    // not seen here.
    bool NoMoreCalls() {
        QTest::qWait(400);
        return !recorder_.canReadLine();
    }

    // Its stdout carries one JSON line per recorded call; its stdin takes "invoke <id> <action>"
    // lines.
    QProcess recorder_;
};

void NotificationsTest::initTestCase() {
    const bool haveRecorder =
        QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) == 0;
    // A bus failure is reported ahead of the missing Python modules.
    if (!bus->error.isEmpty() || !haveRecorder) {
        const QString why = bus->error.isEmpty()
                                ? QStringLiteral("python3 with dbus and gi is missing")
                                : bus->error;
        // When peers are required, a missing peer fails the run instead of skipping it.
        if (TestServices::PeersRequired()) QFAIL(qPrintable(why));
        QSKIP(qPrintable(why));
    }
    recorder_.setProgram(QStringLiteral("/usr/bin/python3"));  // the system one, with python3-dbus
    recorder_.setArguments(
        {QStringLiteral(OSTIVA_SOURCE_DIR "/tests/support/notification-recorder.py")});
    // Stderr is passed through, and stdout stays free for the JSON records `NextCall` parses.
    recorder_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder_.start();
    QVERIFY(recorder_.waitForStarted());
    // No test starts until the recorder has written its "ready" line.
    QTRY_VERIFY_WITH_TIMEOUT(recorder_.canReadLine(), 10000);
    QCOMPARE(recorder_.readLine().trimmed(), QByteArray("ready"));
}

void NotificationsTest::cleanupTestCase() {
    if (recorder_.state() == QProcess::NotRunning) return;
    // Closing stdin gives the recorder end of input; it is killed if it has not exited after 3 s.
    recorder_.closeWriteChannel();
    if (!recorder_.waitForFinished(3000)) recorder_.kill();
    recorder_.waitForFinished(3000);
}

void NotificationsTest::readyConnectedAndEndedAreSentWhileTheWindowIsInactive() {
    // The window is not shown and so not active, which is the case in which notices are sent.
    Fixture f(Account(), /*show=*/false);
    f.AddCodes({123045});
    f.window->OnCodeStatus(Status(123045, AccessCodeState::Ready));
    QJsonObject ready = NextCall();
    QCOMPARE(ready[QStringLiteral("summary")].toString(), QStringLiteral("Code 123-45 is ready"));
    QCOMPARE(ready[QStringLiteral("body")].toString(), QString());
    QCOMPARE(ready[QStringLiteral("app_name")].toString(), QStringLiteral("Ostiva Manager"));
    QVERIFY(ready[QStringLiteral("actions")].toVariant().toStringList().contains(
        QStringLiteral("default")));

    // The same state again is no news.
    f.window->OnCodeStatus(Status(123045, AccessCodeState::Ready));
    // A repeated Ready sends nothing, so the next record read here must be the Connected one.
    f.window->OnCodeStatus(Status(123045, AccessCodeState::Connected));
    QJsonObject connected = NextCall();
    QCOMPARE(connected[QStringLiteral("summary")].toString(),
             QStringLiteral("Code 123-45 is connected"));
    // It replaces the code's last notification instead of piling up.
    QCOMPARE(connected[QStringLiteral("replaces_id")].toInt(), ready[QStringLiteral("id")].toInt());

    // The company the technician typed for the code comes with the end.
    auto* company = qobject_cast<QLineEdit*>(f.Control(CHelperDlg::IdReportCompany));
    QVERIFY(company != nullptr);
    company->setText(QStringLiteral("Globex"));
    f.window->OnCodeStatus(Status(123045, AccessCodeState::Ended));
    QJsonObject ended = NextCall();
    QCOMPARE(ended[QStringLiteral("summary")].toString(), QStringLiteral("Code 123-45 has ended"));
    QCOMPARE(ended[QStringLiteral("body")].toString(), QStringLiteral("Globex"));
    // Ended is the last notice for the code.
    QVERIFY(NoMoreCalls());

    // Japanese, in the user's language.
    auto& app = App();
    Translations::Install(app, QLocale(QStringLiteral("ja_JP")));
    f.AddCodes({777001});
    f.window->OnCodeStatus(Status(777001, AccessCodeState::Ready));
    // 777001 splits into 777 and 1, and the second part is printed without leading zeros, giving
    // "777-1"; 123045 likewise gives "123-45".
    QCOMPARE(NextCall()[QStringLiteral("summary")].toString(),
             QStringLiteral("コード 777-1 の準備ができました"));
    // Later tests compare English texts.
    Translations::Install(app, QLocale(QStringLiteral("en_US")));
}

void NotificationsTest::notifyZeroOrAnActiveWindowSendsNone() {
    {
        Fixture f(Account(), /*show=*/false);
        // The file is rewritten after the fixture is built, so the test expects `notify=0` to
        // apply when the status arrives.
        std::ofstream(f.InfoPath().toStdString()) << "[helper]\nnotify=0\n";
        f.AddCodes({123046});
        f.window->OnCodeStatus(Status(123046, AccessCodeState::Ready));
        QVERIFY(NoMoreCalls());
    }
    Fixture f(Account(), /*show=*/true);
    f.window->activateWindow();
    // Some platforms never report activation; the test skips rather than treating an inactive
    // window as active.
    if (!QTest::qWaitForWindowActive(f.window.get()))
        QSKIP("this platform does not activate windows");
    f.AddCodes({123047});
    f.window->OnCodeStatus(Status(123047, AccessCodeState::Ready));
    QVERIFY(NoMoreCalls());
}

void NotificationsTest::activatingANoticeRaisesTheWindowWithItsCodeSelected() {
    Fixture f(Account(), /*show=*/false);
    f.AddCodes({500001, 500002});  // 500002 is at position 0
    f.window->OnCodeStatus(Status(500001, AccessCodeState::Ready));
    // Id of the Ready notice for 500001, used below to activate that exact notice.
    const int id = NextCall()[QStringLiteral("id")].toInt();
    QVERIFY(id > 0);
    // Selecting 500002 puts the selection at index 0, so moving to index 1 can only come from
    // activating the notice.
    f.window->Logic().SelectCode(500002);
    QCOMPARE(f.window->Logic().selectedIndex(), 0);
    QVERIFY(!f.window->isVisible());

    // Another action key does nothing; the default action brings it forward.
    recorder_.write(QStringLiteral("invoke %1 other\n").arg(id).toUtf8());
    QTest::qWait(300);
    QVERIFY(!f.window->isVisible());
    recorder_.write(QStringLiteral("invoke %1 default\n").arg(id).toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(f.window->isVisible(), 5000);
    QCOMPARE(f.window->Logic().selectedIndex(), 1);
}

int main(int argc, char** argv) {
    // The bus is started before `QApplication`, so the application's first D-Bus use finds the
    // private address.
    PrivateBus privateBus;
    privateBus.Start();
    bus = &privateBus;
    QApplication app(argc, argv);
    Translations::Install(app, QLocale(QStringLiteral("en_US")));
    NotificationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_notifications.moc"
