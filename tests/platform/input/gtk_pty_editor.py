"""A GTK editor whose process also holds a pty master, as an IDE with a terminal panel does.

    gtk_pty_editor.py TITLE TEXT [--no-pty] [--focus-panel]

The window has the editor's text view, focused, and a panel whose accessible role is terminal;
--focus-panel focuses the panel instead. Prints "ready" once the window is shown.
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Atk", "1.0")
from gi.repository import Atk, GLib, Gtk  # noqa: E402

title, text = sys.argv[1], sys.argv[2]
flags = set(sys.argv[3:])
pty = None if "--no-pty" in flags else os.openpty()  # kept open for the process's life

window = Gtk.Window(title=title)
window.set_default_size(500, 300)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
editor = Gtk.TextView()
editor.get_buffer().set_text(text)
panel = Gtk.TextView()
panel.get_buffer().set_text("$ ")
panel.get_accessible().set_role(Atk.Role.TERMINAL)
panel.get_accessible().set_name("panel")
box.pack_start(editor, True, True, 0)
box.pack_start(panel, True, True, 0)
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()
(panel if "--focus-panel" in flags else editor).grab_focus()
GLib.idle_add(lambda: print("ready", flush=True) and False)
Gtk.main()
