#!/usr/bin/python3
"""What a screen reader sees of the app, read over the AT-SPI bus with Debian's pyatspi.

    atspi_check.py login --pid PID --email E --password P
    atspi_check.py dashboard --pid PID

Lists every showing node of the app's window (role, name), asserts the roles and names a screen
reader needs on that screen, walks focus with Tab sent by xdotool (Qt 6.4's AT-SPI "press" action
is unreliable on buttons, so keys drive it) and, on the login screen, signs in with the keyboard.
Exit 0 when every check held, 1 otherwise (the failures are printed).
"""
import argparse
import subprocess
import sys
import time

import pyatspi

INTERACTIVE = {
    "push button", "toggle button", "check box", "radio button", "text", "password text", "entry",
    "link", "menu item", "check menu item", "radio menu item", "page tab", "tree item", "list item",
    "combo box", "spin button", "slider", "table cell",
}
# Qt 6.4's bridge hands a tree item to AT-SPI as a table cell.
TREE_ROW = ("tree item", "table cell")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, flush=True)


def app_of(pid, timeout=30):
    """The accessible application of process `pid`, once it registered on the bus."""
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.3)
    return None


def spoken(node):
    """The name a screen reader speaks: the name, else (a password field, whose name Qt 6.4
    blanks) the description."""
    name = node.name or ""
    if not name and node.getRoleName() == "password text":
        name = node.description or ""
    return name


def walk(node, out, depth=0):
    if node is None or depth > 80:
        return
    try:
        states = node.getState()
        showing = states.contains(pyatspi.STATE_SHOWING)
        role = node.getRoleName()
        if showing:
            out.append({
                "role": role,
                "name": spoken(node),
                "focused": states.contains(pyatspi.STATE_FOCUSED),
                "depth": depth,
            })
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), out, depth + 1)
    except Exception as error:  # a node gone while walking (a row scrolled away)
        print("note: node vanished while walking:", error, flush=True)


def nodes_of(app):
    out = []
    walk(app, out)
    return out


def wait_for(app, role, name_prefix, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        nodes = nodes_of(app)
        roles = role if isinstance(role, tuple) else (role,)
        if any(n["role"] in roles and n["name"].startswith(name_prefix) for n in nodes):
            return nodes
        time.sleep(0.5)
    return nodes_of(app)


def print_listing(title, nodes):
    print("---- what a screen reader sees:", title, flush=True)
    for n in nodes:
        if n["role"] in INTERACTIVE or n["role"] in ("alert", "dialog", "tree", "page tab list", "frame", "label"):
            print("  " * min(n["depth"], 12) + "%s: %r%s" % (n["role"], n["name"], "  [focused]" if n["focused"] else ""))
    named = [n for n in nodes if n["role"] in INTERACTIVE and n["name"].strip()]
    print("---- %d named interactive nodes" % len(named), flush=True)


def check_named(nodes):
    unnamed = ["%s at depth %d" % (n["role"], n["depth"]) for n in nodes
               if n["role"] in INTERACTIVE and not n["name"].strip()]
    check(not unnamed, "interactive nodes without a name: %s" % unnamed)


def has(nodes, role, name=None, prefix=None):
    return any(n["role"] == role and (name is None or n["name"] == name)
               and (prefix is None or n["name"].startswith(prefix)) for n in nodes)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def focus_window(pid):
    """Gives the app's window the X input focus (there is no window manager under Xvfb)."""
    ids = subprocess.run(["xdotool", "search", "--pid", str(pid), "--onlyvisible", "--name", "."],
                         capture_output=True, text=True).stdout.split()
    check(bool(ids), "no visible X window of process %d" % pid)
    if ids:
        xdotool("windowfocus", "--sync", ids[-1])


def focused(app, timeout=3):
    """The focused showing node, once there is one."""
    end = time.time() + timeout
    while time.time() < end:
        hits = [n for n in nodes_of(app) if n["focused"]]
        if hits:
            return hits[-1]
        time.sleep(0.2)
    return None


def tab_walk(app, presses):
    """Presses Tab `presses` times; returns the focused node after each press."""
    stops = []
    for _ in range(presses):
        xdotool("key", "Tab")
        time.sleep(0.3)
        stops.append(focused(app))
    return stops


def login(app, args):
    nodes = wait_for(app, "push button", "Sign in")
    print_listing("login", nodes)
    check_named(nodes)
    for role, name in (("text", "Email"), ("password text", "Password"), ("push button", "Show password"),
                       ("push button", "Sign in"), ("push button", "Continue with Google"), ("link", "Privacy")):
        check(has(nodes, role, name), "login: no %s named %r" % (role, name))

    focus_window(args.pid)
    stops = tab_walk(app, 7)
    ring = [(s["role"], s["name"]) if s else None for s in stops]
    print("---- Tab stops:", ring, flush=True)
    check(all(s is not None and s["name"] for s in stops), "login: a Tab stop without a focused, named node: %s" % ring)
    names = [s["name"] for s in stops if s]
    order = ["Email", "Password", "Show password", "Sign in", "Continue with Google", "Privacy"]
    positions = [names.index(n) if n in names else -1 for n in order]
    check(-1 not in positions and positions == sorted(positions),
          "login: Tab does not walk %s in order: %s" % (order, names))

    # Sign in with the keyboard: Tab to the email field, type, Tab, type, Enter.
    for _ in range(10):
        now = focused(app)
        if now and now["role"] == "text" and now["name"] == "Email":
            break
        xdotool("key", "Tab")
        time.sleep(0.2)
    xdotool("type", "--delay", "15", args.email)
    xdotool("key", "Tab")
    now = focused(app)
    check(now is not None and now["role"] == "password text", "login: Tab from Email does not reach the password field: %s" % now)
    xdotool("type", "--delay", "15", args.password)
    xdotool("key", "Return")


def dashboard(app, args):
    nodes = wait_for(app, TREE_ROW, "Set ")
    print_listing("dashboard", nodes)
    check_named(nodes)
    check(has(nodes, "page tab list", "Fandoms"), "dashboard: no page tab list named 'Fandoms'")
    check(has(nodes, "page tab", prefix="Fandom "), "dashboard: no fandom page tab")
    check(has(nodes, "push button", "Pin All"), "dashboard: no push button 'Pin All'")
    check(has(nodes, "tree", "Collection tree"), "dashboard: no tree named 'Collection tree'")
    check(any(n["role"] in TREE_ROW and n["name"].startswith("Set ") and n["name"].endswith(", collapsed") for n in nodes),
          "dashboard: no set row read as 'Set <title>, <progress>, collapsed'")
    check(has(nodes, "push button", "More actions"), "dashboard: no push button 'More actions'")

    focus_window(args.pid)
    stops = tab_walk(app, 12)
    ring = [(s["role"], s["name"]) if s else None for s in stops]
    print("---- Tab stops:", ring, flush=True)
    check(all(s is not None and s["name"] for s in stops), "dashboard: a Tab stop without a focused, named node: %s" % ring)
    check(any(s and s["name"] == "Pin All" for s in stops), "dashboard: Tab does not reach Pin All: %s" % ring)
    check(any(s and s["role"] in TREE_ROW and s["name"].startswith("Set ") for s in stops),
          "dashboard: Tab does not reach a row of the tree: %s" % ring)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("screen", choices=["login", "dashboard"])
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--email", default="")
    parser.add_argument("--password", default="")
    args = parser.parse_args()

    app = app_of(args.pid)
    if app is None:
        print("FAIL: process %d never registered on the accessibility bus" % args.pid, flush=True)
        return 1
    print("application on the bus: %r (pid %d)" % (app.name, args.pid), flush=True)
    (login if args.screen == "login" else dashboard)(app, args)
    print("%s: %s" % (args.screen, "PASS" if not failures else "%d FAILURES" % len(failures)), flush=True)
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
