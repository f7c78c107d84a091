#!/usr/bin/env python3
# A screen reader's view of one process, over AT-SPI: the application's
# top-level children, and the status item's panel among them with its
# controls. With "press NAME" it also presses that control as a screen
# reader does and reads its state again. Prints one JSON object; exits with
# 77 when AT-SPI cannot be reached here (no pyatspi, no accessibility bus,
# the application not registered).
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


def walk(node, depth=0, limit=40):
    yield node
    if depth >= limit:
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, depth + 1, limit)


def describe(node):
    states = node.getState()
    return {
        "name": node.name,
        "role": node.getRoleName(),
        "description": node.description,
        "checkable": states.contains(pyatspi.STATE_CHECKABLE),
        "checked": states.contains(pyatspi.STATE_CHECKED),
        "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
    }


def controls(window):
    return [describe(node) for node in walk(window) if node is not window and node.name and
            node.getRoleName() not in ("label", "filler", "panel")]


def main():
    pid = int(sys.argv[1])
    press = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "press" else None
    application = find_application(pid)
    if application is None:
        print(json.dumps({"skip": "the application is not on the accessibility bus"}))
        sys.exit(77)
    children = [child for child in application if child is not None]
    result = {"children": [describe(child) for child in children]}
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
                target.queryAction().doAction(0)
                time.sleep(0.5)
                result["pressed"] = describe(target)
    print(json.dumps(result))


main()
