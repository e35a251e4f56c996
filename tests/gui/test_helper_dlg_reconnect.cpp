// The main window through a lost connection: it stays with its codes and the
// typed report, the server's commands are disabled while the notice counts
// down, and after the new sign-in statuses update the listed codes again and
// the commands come back; in English and Japanese.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "HelperDlgFixture.h"
#include "ui/controls/Translations.h"

using namespace ostiva;
using namespace ostiva::test;

namespace {

FailureReason Closed() {
    FailureReason reason;
    reason.step = FailureStep::Session;
    reason.cause = FailureCause::ConnectionClosed;
    reason.host = "127.0.0.1";
    reason.port = 4000;
    return reason;
}

QString NoticeText(const CHelperDlg& window) {
    auto* label = window.NoticeBar()->findChild<QLabel*>();
    return label ? label->text() : QString();
}

}  // namespace

class HelperDlgReconnectTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cleanup() { Translations::Install(App(), QLocale(QStringLiteral("en_US"))); }
    void lostKeepsCodesAndReportAndDisablesServerCommands();
    void refusedLoginAsksForTheLoginDialog();
    void noticeInJapanese();
};

void HelperDlgReconnectTest::lostKeepsCodesAndReportAndDisablesServerCommands() {
    Translations::Install(App(), QLocale(QStringLiteral("en_US")));
    Fixture f;
    f.AddCodes({111001, 111002, 111003});
    f.window->OnCodeStatus(Status(111002, AccessCodeState::Connected));
    auto* company = qobject_cast<QLineEdit*>(f.Control(CHelperDlg::IdReportCompany));
    QVERIFY(company);
    QTest::keyClicks(company, QStringLiteral("Typed Co"));
    QVERIFY(f.Control(CHelperDlg::IdSave)->isEnabled());
    QVERIFY(!f.window->NoticeBar()->isVisible());

    f.window->OnConnectionLost(Closed());
    f.window->OnReconnecting(2000, Closed());
    QVERIFY(f.window->NoticeBar()->isVisible());
    QCOMPARE(NoticeText(*f.window),
             QStringLiteral("Connection lost \u2014 reconnecting in 2 s\n"
                            "direct connection to 127.0.0.1:4000: the connection was closed"));
    QVERIFY(f.window->ReconnectNowButton()->isVisible());
    QVERIFY(f.window->ReconnectCancelButton()->isVisible());
    for (int id :
         {CHelperDlg::IdCreate, CHelperDlg::IdDelete, CHelperDlg::IdConnect, CHelperDlg::IdSave}) {
        QVERIFY2(!f.Control(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    // Typing goes on; the list and the text stay.
    QVERIFY(company->isEnabled());
    QTest::keyClicks(company, QStringLiteral(" AG"));
    QCOMPARE(f.List()->count(), 3);
    const int requests = f.commands.newCodeRequests;
    f.window->Logic().OnCreateCode();  // a late menu click
    f.window->Logic().OnSaveReport();
    QCOMPARE(f.commands.newCodeRequests, requests);
    QVERIFY(f.commands.saved.empty());

    // Signed in again: no new code is asked for, the commands come back,
    // and a status updates a listed code.
    f.window->OnReconnected(Account());
    QCOMPARE(f.commands.newCodeRequests, requests);
    QCOMPARE(NoticeText(*f.window), QStringLiteral("Reconnected"));
    QVERIFY(!f.window->ReconnectNowButton()->isVisible());
    QVERIFY(f.Control(CHelperDlg::IdCreate)->isEnabled());
    QVERIFY(f.Control(CHelperDlg::IdSave)->isEnabled());
    QCOMPARE(company->text(), QStringLiteral("Typed Co AG"));
    f.window->Logic().OnSaveReport();
    QCOMPARE(f.commands.saved.size(), size_t(1));
    QCOMPARE(f.commands.saved[0].company, std::u16string(u"Typed Co AG"));
    f.window->OnCodeStatus(Status(111001, AccessCodeState::Ended));
    QCOMPARE(f.window->Logic().codes()[2].state, uint16_t(AccessCodeState::Ended));
    // "Reconnected" goes after a few seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->NoticeBar()->isVisible(),
                             (ReconnectNotice::kReconnectedShownSeconds + 2) * 1000);
}

void HelperDlgReconnectTest::refusedLoginAsksForTheLoginDialog() {
    Fixture f;
    QSignalSpy signIn(f.window.get(), &CHelperDlg::signInAgainNeeded);
    f.window->OnConnectionLost(Closed());
    f.window->OnReconnectStopped(ReconnectStop::Cancelled);
    QCOMPARE(signIn.count(), 0);
    QVERIFY(!f.window->ReconnectCancelButton()->isVisible());
    QVERIFY(!f.Control(CHelperDlg::IdCreate)->isEnabled());
    f.window->OnReconnectStopped(ReconnectStop::LoginRefused);
    QCOMPARE(signIn.count(), 1);
    QCOMPARE(NoticeText(*f.window).section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Connection lost \u2014 please sign in again."));
}

void HelperDlgReconnectTest::noticeInJapanese() {
    Translations::Install(App(), QLocale(QStringLiteral("ja_JP")));
    Fixture f;
    f.window->OnConnectionLost(Closed());
    f.window->OnReconnecting(4000, Closed());
    const QString text = NoticeText(*f.window);
    QVERIFY2(text.startsWith(QStringLiteral("サーバーとの接続が切れました")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("4 秒後")), qPrintable(text));
    // The reason too is worded in Japanese: no English word but the address.
    QVERIFY2(!text.contains(QStringLiteral("connection")), qPrintable(text));
}

QTEST_MAIN(HelperDlgReconnectTest)
#include "test_helper_dlg_reconnect.moc"
