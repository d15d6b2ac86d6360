"""A GTK window whose title bar is a header bar it draws itself, as many GNOME applications have.

    gtk_header_bar_window.py TITLE
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window()
window.set_default_size(500, 300)
bar = Gtk.HeaderBar(title=sys.argv[1], show_close_button=True)
window.set_titlebar(bar)
window.set_title(sys.argv[1])
window.add(Gtk.TextView())
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
