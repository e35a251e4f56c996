/*
 * Posts notifications through the standard notification service's Notify method and maps the ids
 * it returns back to access codes. Show makes the call without waiting. OnSent, run when the reply
 * arrives, records the returned id in codeOf_ and shownFor_. OnActionInvoked turns a
 * default-action signal into activated(code), and OnClosed forgets the id. Signal subscriptions
 * are made on the first Show that reaches a connected bus.
 */
#include "ui/windows/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

namespace ostiva {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

bool DesktopNotifier::Show(int32_t code, const QString& summary, const QString& body) {
    // Only a session bus that is there: without one, D-Bus would launch a
    // bus of its own for an X display, left running after the console.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // Subscribed only once per notifier; later Show calls skip this block.
    if (!listening_) {
        // From whichever connection owns the service name now.
        bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(OnActionInvoked(uint, QString)));
        bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(OnClosed(uint, uint)));
        listening_ = true;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("example.ostiva.Manager"));
    // Arguments in Notify order: app name, replaces id, icon, summary, body, actions, hints,
    // timeout. A code with no live notification passes 0, which asks for a new one; otherwise its
    // last id is passed, so the server replaces it in place. Actions come in key and label pairs,
    // here only "default", labelled with the summary. A timeout of -1 leaves the duration to the
    // server.
    call << QStringLiteral("Ostiva Manager") << shownFor_.value(code, 0u)
         << QStringLiteral("ostiva-manager") << summary << body
         << QStringList{kDefaultAction, summary} << hints << int(-1);
    // The watcher is parented to the notifier and released by OnSent through deleteLater.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, code](QDBusPendingCallWatcher* done) { OnSent(done, code); });
    return true;
}

void DesktopNotifier::OnSent(QDBusPendingCallWatcher* call, int32_t code) {
    QDBusPendingReply<uint> reply = *call;
    call->deleteLater();
    if (reply.isError()) return;  // no notification service: nothing to show
    const uint id = reply.value();
    codeOf_.insert(id, code);
    shownFor_.insert(code, id);
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& actionKey) {
    const auto found = codeOf_.constFind(id);
    // Signals from ids not in codeOf_, such as other applications' notifications on the same path,
    // are ignored, and so is any action other than the default.
    if (found == codeOf_.constEnd() || actionKey != kDefaultAction) return;
    Q_EMIT activated(found.value());
}

void DesktopNotifier::OnClosed(uint id, uint reason) {
    (void)reason;
    const auto found = codeOf_.constFind(id);
    if (found == codeOf_.constEnd()) return;
    // shownFor_ is cleared only if the closed id is still the code's latest, so closing an older,
    // replaced id keeps the newer one.
    if (shownFor_.value(found.value()) == id) shownFor_.remove(found.value());
    codeOf_.erase(found);
}

}  // namespace ostiva
