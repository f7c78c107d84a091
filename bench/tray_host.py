#!/usr/bin/python3
# A desktop panel's side of the tray, for measuring what the status item costs
# while it sits in a tray: owns org.kde.StatusNotifierWatcher with a host, and
# for every item that registers it does what panels do, fetching the icon on
# each NewIcon and the tool tip on each NewToolTip. On SIGTERM or SIGINT it
# prints how many of each came and how many bytes of icon pictures travelled.
#
#   dbus-run-session -- sh -c 'bench/tray_host.py & build/Tools/brevanto --stats --duration 65'
#
# Needs python3-dbus and python3-gi (Debian's /usr/bin/python3).
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ITEM = "org.kde.StatusNotifierItem"
WATCHER = "org.kde.StatusNotifierWatcher"

INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""

counts = {"NewIcon": 0, "NewToolTip": 0, "NewTitle": 0, "NewStatus": 0, "other": 0, "icon_bytes": 0}


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        self.items.append(name + path)
        self.StatusNotifierItemRegistered(name + path)
        self.bus.add_signal_receiver(lambda *args, **kw: on_item_signal(self.bus, name, path, kw["member"]),
                                     dbus_interface=ITEM, bus_name=name, path=path, member_keyword="member")
        fetch(self.bus, name, path, "IconPixmap")
        fetch(self.bus, name, path, "ToolTip")

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    # Qt reads the properties through QDBusInterface, which knows only what the introspection names.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }


def fetch(bus, name, path, prop):
    def done(value):
        if prop == "IconPixmap":
            counts["icon_bytes"] += sum(len(pixels) for (_, _, pixels) in value)

    bus.call_async(name, path, dbus.PROPERTIES_IFACE, "Get", "ss", (ITEM, prop), done, lambda error: None)


def on_item_signal(bus, name, path, member):
    counts[member if member in counts else "other"] += 1
    if member == "NewIcon":
        fetch(bus, name, path, "IconPixmap")
    elif member == "NewToolTip":
        fetch(bus, name, path, "ToolTip")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    _name = dbus.service.BusName(WATCHER, bus)
    _watcher = Watcher(bus)
    loop = GLib.MainLoop()

    def stop(*_):
        print("tray host: " + ", ".join(f"{key} {value}" for key, value in counts.items()), flush=True)
        loop.quit()

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, stop)
    print("tray host: ready", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
