#!/usr/bin/env python3
# A screen reader's view of one process, over AT-SPI.
#
#   read_over_atspi.py PID [window NAME]... [press NAME] [focused]
#   read_over_atspi.py PID children
#   read_over_atspi.py PID listen SECONDS
#
# Prints one JSON object:
#   "children"  the application's top-level children (with `children`
#               alone, only they are read: nothing below them is walked);
#   "panel"     the status item's panel, while it shows (the child that holds
#               "Open Sensors"), with "controls", its named controls;
#   "pressed"   with "press NAME": that control of the panel once it reads
#               otherwise after a screen reader pressed it (as it reads after
#               a bound, when it never does);
#   "windows"   for each "window NAME": the top-level child of that name as
#               "node", and "nodes", every node that shows within it;
#   "focused"   with "focused": every node of the application that says it
#               has the focus.
# A node reads as its name, role, description, states, value (the number,
# where it has one) and "labelledBy" (the names of the labels it is labelled
# by). Exits with 77 when AT-SPI cannot be reached here (no pyatspi, no
# accessibility bus, the application not registered).
#
# With `listen`, it reads nothing: it registers for events as every screen
# reader does (the focus, windows activated), prints "listening" and then
# hears them for SECONDS, or until it is ended.
import json
import sys
import time

try:
    import pyatspi
except ImportError:
    print(json.dumps({"skip": "python3-pyatspi is not installed"}))
    sys.exit(77)


def find_application(pid, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for application in desktop:
            try:
                if application is not None and application.get_process_id() == pid:
                    return application
            except Exception:
                pass
        time.sleep(0.2)
    return None


def shows(node):
    return node.getState().contains(pyatspi.STATE_VISIBLE)


# The node and every node below it that shows (a node that does not show is
# left out with everything below it).
def walk(node, depth=0, limit=40):
    yield node
    if depth >= limit:
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None and shows(child):
            yield from walk(child, depth + 1, limit)


def value_of(node):
    try:
        return node.queryValue().currentValue
    except NotImplementedError:
        return None


def labels_of(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def describe(node):
    states = node.getState()
    return {
        "name": node.name,
        "role": node.getRoleName(),
        "description": node.description,
        "value": value_of(node),
        "labelledBy": labels_of(node),
        "checkable": states.contains(pyatspi.STATE_CHECKABLE),
        "checked": states.contains(pyatspi.STATE_CHECKED),
        "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
        "focused": states.contains(pyatspi.STATE_FOCUSED),
        "enabled": states.contains(pyatspi.STATE_ENABLED),
    }


# What `node` reads once it no longer reads `before` (what a press did), or
# as it reads after `seconds` when nothing changed.
def once_changed(node, before, seconds=10):
    deadline = time.monotonic() + seconds
    now = describe(node)
    while now == before and time.monotonic() < deadline:
        time.sleep(0.02)
        now = describe(node)
    return now


def controls(window):
    return [describe(node) for node in walk(window) if node is not window and node.name and
            node.getRoleName() not in ("label", "filler", "panel")]


def listen(seconds):
    from gi.repository import GLib

    def heard(event):
        pass

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused", "window:activate")
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    print("listening", flush=True)
    pyatspi.Registry.start()


def main():
    pid = int(sys.argv[1])
    requests = sys.argv[2:]
    if requests[:1] == ["listen"]:
        if find_application(pid) is None:
            print(json.dumps({"skip": "the application is not on the accessibility bus"}))
            sys.exit(77)
        listen(float(requests[1]) if len(requests) > 1 else 60)
        return
    press = None
    windows = []
    focused = False
    only_children = False
    while requests:
        verb = requests.pop(0)
        if verb == "focused":
            focused = True
        elif verb == "press" and requests:
            press = requests.pop(0)
        elif verb == "window" and requests:
            windows.append(requests.pop(0))
        elif verb == "children":
            only_children = True
    application = find_application(pid)
    if application is None:
        print(json.dumps({"skip": "the application is not on the accessibility bus"}))
        sys.exit(77)
    children = [child for child in application if child is not None]
    result = {"children": [describe(child) for child in children]}
    if only_children:
        print(json.dumps(result))
        return
    panel = None
    for child in children:
        if any(node.name == "Open Sensors" for node in walk(child)):
            panel = child
    if panel is not None:
        result["panel"] = describe(panel)
        result["controls"] = controls(panel)
        if press:
            target = next((node for node in walk(panel) if node.name == press and
                           node.getRoleName() not in ("label",)), None)
            if target is not None:
                before = describe(target)
                target.queryAction().doAction(0)
                result["pressed"] = once_changed(target, before)
    result["windows"] = {}
    for name in windows:
        window = next((child for child in children if child.name == name), None)
        if window is not None:
            result["windows"][name] = {"node": describe(window),
                                       "nodes": [describe(node) for node in walk(window) if node is not window]}
    if focused:
        result["focused"] = [describe(node) for child in children if shows(child)
                             for node in walk(child) if node.getState().contains(pyatspi.STATE_FOCUSED)]
    print(json.dumps(result))


main()
