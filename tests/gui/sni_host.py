#!/usr/bin/python3
"""A StatusNotifierWatcher with a host, for tests of the tray over D-Bus.

Owns org.kde.StatusNotifierWatcher on the session bus named by
DBUS_SESSION_BUS_ADDRESS, says a host is registered (so Qt puts its tray icon on
D-Bus), records the items that register, and drives them on request.

Protocol: one JSON object per line on stdin, one JSON answer per line on stdout.
  {"cmd": "items"}                   -> {"ok": true, "items": ["<bus name><path>", ...]}
  {"cmd": "props"}                   -> the first item's Id, Title, Status, ToolTip title, Menu, ItemIsMenu
  {"cmd": "activate"}                -> calls Activate(0, 0) on the first item (a left click)
  {"cmd": "menu"}                    -> the item's com.canonical.dbusmenu layout as nested entries
  {"cmd": "click", "label": "..."}   -> sends Event(id, "clicked") to the entry with that label
Failures answer {"ok": false, "error": "..."}. "ready" is printed once the name is owned.

Run it with /usr/bin/python3: it needs python3-dbus and python3-gi.
"""

import json
import os
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
PROPS_IFACE = "org.freedesktop.DBus.Properties"
# A program still starting its web engine may answer late on a loaded machine.
CALL_TIMEOUT = 25.0

# Qt reads the watcher's properties through QDBusInterface, which only knows what
# the introspection data declares; dbus-python's own introspection leaves them out.
WATCHER_XML = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface" type="s" direction="in"/>
      <arg name="values" type="a{sv}" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
  </interface>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, WATCHER_PATH)
        self.bus = bus
        self.items = []  # (bus name, object path)

    @dbus.service.method("org.freedesktop.DBus.Introspectable", in_signature="", out_signature="s")
    def Introspect(self):
        return WATCHER_XML

    @dbus.service.method(WATCHER_NAME, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # Items give either their bus name (path /StatusNotifierItem) or an object path.
        if service.startswith("/"):
            entry = (str(sender), str(service))
        else:
            entry = (str(service), "/StatusNotifierItem")
        if entry not in self.items:
            self.items.append(entry)
        self.StatusNotifierItemRegistered(entry[0] + entry[1])

    @dbus.service.method(WATCHER_NAME, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER_NAME, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER_NAME, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(WATCHER_NAME, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def _properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array([n + p for n, p in self.items], signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPS_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        props = self._properties()
        if interface != WATCHER_NAME or name not in props:
            raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")
        return props[name]

    @dbus.service.method(PROPS_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self._properties() if interface == WATCHER_NAME else {}

    @dbus.service.method(PROPS_IFACE, in_signature="ssv", out_signature="")
    def Set(self, interface, name, value):
        raise dbus.exceptions.DBusException("read-only", name="org.freedesktop.DBus.Error.PropertyReadOnly")

    def forget_vanished(self):
        alive = []
        for name, path in self.items:
            try:
                if self.bus.name_has_owner(name):
                    alive.append((name, path))
            except dbus.exceptions.DBusException:
                pass
        self.items = alive


def plain(value):
    """D-Bus values as JSON-friendly Python values."""
    if isinstance(value, (dbus.Boolean,)):
        return bool(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64, dbus.Byte)):
        return int(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    if isinstance(value, dbus.Double):
        return float(value)
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    return value


def call(method, *args, dbus_interface):
    """Calls the program without blocking this process, as a real host does.

    While the answer is awaited, this process goes on serving its own objects:
    the program asks the watcher whether a host is there (with a blocking call)
    while it sets its window up, and a blocking call from here at that moment
    would leave each side waiting for the other until a timeout.
    """
    loop = GLib.MainLoop()
    outcome = {}

    def answered(*values):
        outcome["values"] = values
        loop.quit()

    def failed(error):
        outcome["error"] = error
        loop.quit()

    method(*args, dbus_interface=dbus_interface, reply_handler=answered, error_handler=failed, timeout=CALL_TIMEOUT)
    loop.run()
    if "error" in outcome:
        raise outcome["error"]
    values = outcome["values"]
    return values[0] if len(values) == 1 else values


def item_proxy(bus, item):
    name, path = item
    return bus.get_object(name, path, introspect=False)


def item_property(bus, item, prop):
    return call(item_proxy(bus, item).Get, ITEM_IFACE, prop, dbus_interface=PROPS_IFACE)


def menu_proxy(bus, item):
    menu_path = item_property(bus, item, "Menu")
    return bus.get_object(item[0], menu_path, introspect=False)


def menu_layout(bus, item):
    """The item's menu as nested dicts: id, label, enabled, visible, type, toggle-type, toggle-state, children."""
    menu = menu_proxy(bus, item)
    _revision, root = call(menu.GetLayout, 0, -1, dbus.Array([], signature="s"), dbus_interface=MENU_IFACE)

    def convert(node):
        entry_id, props, children = node
        props = plain(props)
        return {
            "id": int(entry_id),
            "label": props.get("label", ""),
            "enabled": props.get("enabled", True),
            "visible": props.get("visible", True),
            "type": props.get("type", "standard"),
            "toggle-type": props.get("toggle-type", ""),
            "toggle-state": props.get("toggle-state", -1),
            "children-display": props.get("children-display", ""),
            "children": [convert(child) for child in children],
        }

    return convert(root)["children"]


def find_menu_entry(bus, item, label):
    """The dbusmenu id of the entry whose label is `label`, searched depth first; None if absent."""
    def walk(entries):
        for entry in entries:
            if entry["label"] == label:
                return entry["id"]
            found = walk(entry["children"])
            if found is not None:
                return found
        return None

    return walk(menu_layout(bus, item))


def click_menu_entry(bus, item, label):
    """Chooses the menu entry with that label as a host does when the user clicks it; returns its id."""
    entry_id = find_menu_entry(bus, item, label)
    if entry_id is None:
        raise LookupError("no menu entry labelled %r" % label)
    # A host does not wait for the answer, and the quit item may end the process
    # before its answer leaves; the tests watch the effect instead.
    menu_proxy(bus, item).Event(dbus.Int32(entry_id), "clicked", dbus.Int32(0, variant_level=1),
                                dbus.UInt32(int(time.time())), dbus_interface=MENU_IFACE, ignore_reply=True)
    return entry_id


def answer(payload):
    sys.stdout.write(json.dumps(payload, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def handle(bus, watcher, request):
    cmd = request.get("cmd")
    watcher.forget_vanished()
    if cmd == "items":
        return {"ok": True, "items": [n + p for n, p in watcher.items]}
    if not watcher.items:
        return {"ok": False, "error": "no item registered"}
    item = watcher.items[0]
    if cmd == "props":
        props = {}
        for prop in ("Id", "Title", "Status", "Category", "ItemIsMenu", "Menu"):
            props[prop] = plain(item_property(bus, item, prop))
        tooltip = plain(item_property(bus, item, "ToolTip"))
        props["ToolTipTitle"] = tooltip[2] if len(tooltip) > 2 else ""
        pixmaps = plain(item_property(bus, item, "IconPixmap"))
        props["IconSizes"] = [[p[0], p[1]] for p in pixmaps]
        return {"ok": True, "props": props}
    if cmd == "activate":
        call(item_proxy(bus, item).Activate, dbus.Int32(0), dbus.Int32(0), dbus_interface=ITEM_IFACE)
        return {"ok": True}
    if cmd == "menu":
        return {"ok": True, "menu": menu_layout(bus, item)}
    if cmd == "click":
        return {"ok": True, "id": click_menu_entry(bus, item, request["label"])}
    return {"ok": False, "error": "unknown command %r" % cmd}


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    # Keep the name object alive: dropping it releases the name.
    owned = dbus.service.BusName(WATCHER_NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()

    def on_stdin(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        line = line.strip()
        if not line:
            return True
        try:
            answer(handle(bus, watcher, json.loads(line)))
        except Exception as error:  # every failure goes back to the test as text
            answer({"ok": False, "error": "%s: %s" % (type(error).__name__, error)})
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_stdin)
    answer({"ok": True, "ready": str(owned.get_name())})
    loop.run()
    # The bus may already be gone; releasing the name at interpreter exit would only complain.
    sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    main()
