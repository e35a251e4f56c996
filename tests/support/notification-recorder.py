#!/usr/bin/env python3
"""A notification service for tests, on the session bus it is started on.

Owns org.freedesktop.Notifications, writes every Notify call to standard
output as one JSON line ({"id", "app_name", "replaces_id", "summary", "body",
"actions"}) and answers with a fresh id. A line "invoke ID KEY" on standard
input emits ActionInvoked(ID, KEY); "close ID" emits NotificationClosed.
Prints "ready" once the name is owned. Ends with its standard input.
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Recorder(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.next_id = 1

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        notification_id = int(replaces_id) or self.next_id
        if not replaces_id:
            self.next_id += 1
        print(json.dumps({"id": notification_id, "app_name": str(app_name),
                          "replaces_id": int(replaces_id), "summary": str(summary),
                          "body": str(body), "actions": [str(a) for a in actions]}),
              flush=True)
        return dbus.UInt32(notification_id)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self.NotificationClosed(notification_id, 3)

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("recorder", "ostiva tests", "1", "1.2")

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    recorder = Recorder(bus)
    owned = dbus.service.BusName(NAME, bus, do_not_queue=True)  # noqa: F841 (kept alive)
    loop = GLib.MainLoop()

    def on_input(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if len(words) == 3 and words[0] == "invoke":
            recorder.ActionInvoked(dbus.UInt32(int(words[1])), words[2])
        elif len(words) == 2 and words[0] == "close":
            recorder.NotificationClosed(dbus.UInt32(int(words[1])), dbus.UInt32(2))
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
