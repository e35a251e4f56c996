// The main window on the desktop: notifications of code changes while the
// technician works in another window, and the tray icon with the state of
// the connection.

#include <QIcon>
#include <QSystemTrayIcon>

#include "ui/controls/Pictures.h"
#include "ui/controls/UiText.h"
#include "ui/windows/CHelperDlg.h"

namespace ostiva {

// Called from the constructor. The notifier's activation brings the window forward with that code
// selected. A tray icon exists only where the desktop has a tray, so tray_ may stay null and later
// uses check it.
void CHelperDlg::BuildDesktop() {
    notifier_ = new DesktopNotifier(this);
    connect(notifier_, &DesktopNotifier::activated, this, &CHelperDlg::ShowCode);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(Pictures::Icon(Pictures::ApplicationIcon), this);
        connect(tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason why) {
                    // Only a plain click raises the window. Code 0 selects nothing, because
                    // ShowCode skips SelectCode for 0.
                    if (why == QSystemTrayIcon::Trigger) ShowCode(0);
                });
        tray_->show();
    }
    // The tooltip starts signed out; Open switches it to signed in.
    SetConnectionState(ConnectionState::SignedOut);
}

void CHelperDlg::ShowStatusNotice(const StatusNotice& notice) {
    // No notice while this window is active or when the Notify setting is 0.
    if (isActiveWindow() || settings_.Notify() == 0) return;
    const QString summary =
        UiText(notice.summary.id, QString::fromStdU16String(notice.summary.argument));
    notifier_->Show(notice.code, summary, QString::fromStdU16String(notice.company));
}

void CHelperDlg::SetConnectionState(ConnectionState state) {
    connectionState_ = state;
    // The state is stored before the tray check, so CurrentConnectionState is right even without a
    // tray.
    if (tray_ == nullptr) return;
    switch (state) {
        case ConnectionState::SignedIn:
            tray_->setToolTip(UiText(StringId::TraySignedIn));
            break;
        case ConnectionState::Reconnecting:
            tray_->setToolTip(UiText(StringId::TrayReconnecting));
            break;
        case ConnectionState::SignedOut:
            tray_->setToolTip(UiText(StringId::TraySignedOut));
            break;
    }
}

void CHelperDlg::ShowCode(int32_t code) {
    // A minimised window is restored first; raise and activateWindow then bring it to the front.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    if (code != 0) logic_->SelectCode(code);
}

}  // namespace ostiva
