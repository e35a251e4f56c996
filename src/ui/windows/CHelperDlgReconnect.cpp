// The main window's side of reconnection: the notice bar above the client
// area ("Connection lost — reconnecting in N s", the reason, Reconnect now
// and Cancel), fed by the reconnector's calls through WindowConsoleEvents.
// What the notice says is decided by ReconnectNotice; the commands' enabling
// by ConsoleLogic.

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "session/FailureText.h"
#include "session/ReconnectingSession.h"
#include "ui/controls/QtText.h"
#include "ui/controls/UiText.h"
#include "ui/windows/CHelperDlg.h"

namespace ostiva {

namespace {

// The reason in the user's language, through the translated string table.
QString ReasonText(const FailureReason& reason) {
    // Adapts UiText to the TextLookup that RouteFailureText expects, turning the argument into a
    // QString and the translated result back into a UTF-16 string.
    TextLookup translated = [](StringId id, std::u16string_view argument) {
        return UiText(id, QString::fromStdU16String(std::u16string(argument))).toStdU16String();
    };
    return QString::fromStdU16String(RouteFailureText(reason, translated));
}

}  // namespace

// Called from BuildControls before the client area is added, so the bar sits between the menu bar
// and client_. It starts hidden and appears only when ShowNotice finds the notice visible.
void CHelperDlg::BuildNotice(QVBoxLayout* layout) {
    noticeBar_ = new QWidget(this);
    noticeBar_->setObjectName(QStringLiteral("ReconnectNotice"));
    noticeBar_->setAutoFillBackground(true);
    QPalette palette = noticeBar_->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xce));
    palette.setColor(QPalette::WindowText, Qt::black);
    noticeBar_->setPalette(palette);
    auto* row = new QHBoxLayout(noticeBar_);
    row->setContentsMargins(8, 4, 8, 4);
    noticeText_ = new QLabel(noticeBar_);
    // Plain text, so nothing in the reason is ever read as rich text.
    noticeText_->setTextFormat(Qt::PlainText);
    noticeText_->setWordWrap(true);
    row->addWidget(noticeText_, 1);
    reconnectNow_ = new QPushButton(UiText(StringId::ReconnectNowButton), noticeBar_);
    reconnectCancel_ = new QPushButton(UiText(StringId::ReconnectCancelButton), noticeBar_);
    row->addWidget(reconnectNow_);
    row->addWidget(reconnectCancel_);
    noticeBar_->hide();
    layout->addWidget(noticeBar_);

    // Both buttons do nothing when the environment gave no reconnecting session.
    connect(reconnectNow_, &QPushButton::clicked, this, [this] {
        if (reconnecting_) reconnecting_->ReconnectNow();
    });
    connect(reconnectCancel_, &QPushButton::clicked, this, [this] {
        if (reconnecting_) reconnecting_->Cancel();
    });
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setInterval(1000);
    // Each second the notice advances its own state. The bar is redrawn only when Tick returns
    // true.
    connect(noticeTimer_, &QTimer::timeout, this, [this] {
        if (notice_.Tick()) ShowNotice();
    });
}

void CHelperDlg::ShowNotice() {
    // With nothing to show, the bar hides and the timer stops, so no ticks run behind a hidden
    // bar.
    if (!notice_.visible()) {
        noticeBar_->hide();
        noticeTimer_->stop();
        return;
    }
    const PromptMessage text = notice_.Text();
    QString line = UiText(text.id, QString::fromStdU16String(text.argument));
    // A reason, when the notice holds one, goes on a second line below the message.
    if (notice_.Reason()) line += QStringLiteral("\n") + ReasonText(*notice_.Reason());
    noticeText_->setText(line);
    reconnectNow_->setVisible(notice_.reconnectNowShown());
    reconnectCancel_->setVisible(notice_.cancelShown());
    noticeBar_->show();
    // Starting only when idle keeps the current second's phase; OnReconnecting and OnReconnected
    // restart the timer themselves.
    if (!noticeTimer_->isActive()) noticeTimer_->start();
}

void CHelperDlg::OnConnectionLost(const FailureReason& reason) {
    // Once OnSessionEnd has run, the window is ending, and late reconnection events change
    // nothing. The same guard heads each handler below.
    if (sessionEnded_) return;
    // The logic disables the server's commands; the codes and the report stay as they are.
    logic_->SetOnline(false);
    notice_.ConnectionLost(reason);
    ShowNotice();
}

void CHelperDlg::OnReconnecting(int delayMs, const FailureReason& reason) {
    if (sessionEnded_) return;
    notice_.Reconnecting(delayMs, reason);
    // A fresh second for the new countdown.
    noticeTimer_->start();
    ShowNotice();
}

void CHelperDlg::OnReconnected(const ConsoleAccount& account) {
    if (sessionEnded_) return;
    // Shows the account again and enables the commands before the notice switches to
    // "Reconnected".
    logic_->Reopen(account);
    notice_.Reconnected();
    noticeTimer_->start();
    ShowNotice();
}

void CHelperDlg::OnReconnectStopped(ReconnectStop why) {
    if (sessionEnded_) return;
    notice_.Stopped(why);
    ShowNotice();
    // A cancel leaves the window as it is with its notice. Any other stop asks the application,
    // through the signal, to run the login dialog.
    if (why != ReconnectStop::Cancelled) Q_EMIT signInAgainNeeded();
}

}  // namespace ostiva
