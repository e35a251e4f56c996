#pragma once
// Desktop notifications over the session D-Bus (org.freedesktop.Notifications):
// one notification per access code, each new one replacing that code's last,
// with a default action that brings the console forward with the code
// selected. Calls are asynchronous, so a slow or missing notification
// service never holds up the window.

#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>

class QDBusPendingCallWatcher;

namespace ostiva {

class DesktopNotifier : public QObject {
    Q_OBJECT

  public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Sends the notification for `code`; false when there is no session bus.
    bool Show(int32_t code, const QString& summary, const QString& body);

  Q_SIGNALS:
    // The technician activated the notification of `code`.
    void activated(int32_t code);

  private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& actionKey);
    void OnClosed(uint id, uint reason);

  private:
    void OnSent(QDBusPendingCallWatcher* call, int32_t code);

    bool listening_ = false;
    QHash<uint, int32_t> codeOf_;    // notification id -> code
    QHash<int32_t, uint> shownFor_;  // code -> its latest notification id
};

}  // namespace ostiva
