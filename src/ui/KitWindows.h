#pragma once

class QPainter;
class QRectF;
class QWidget;
#include <QtGlobal>

// Window placement helpers shared by the kit's floating windows.
namespace KitWindows {
// Puts the window on every desktop (EWMH _NET_WM_DESKTOP 0xFFFFFFFF and the sticky state).
void showOnAllDesktops(QWidget* window);
// Translucent when a compositor blends windows; otherwise opaque and shaped to the rounded
// surface with a mask (the Reduce Transparency surface).
void applySurfaceShape(QWidget* window, double cornerRadius);
// Places a window by its frame origin in Cocoa screen coordinates (bottom left of the primary
// screen, y up), as the callers' points come from the platform layer.
void setFrameOriginFromCocoa(QWidget* window, double x, double y);
// The window's frame in Cocoa screen coordinates.
QRectF frameInCocoa(const QWidget* window);
// Paints the opaque Reduce Transparency surface of a window that is not translucent.
void paintOpaqueSurface(QWidget* window);
// Raises a shown window and brings it forward with the keyboard: the window manager is asked
// through _NET_ACTIVE_WINDOW with the user's input time (`userTime`, server time; 0: the input
// monitor's latest key or button event), once the window is on screen, so focus-stealing
// prevention sees a request the user made. Without such a time or window manager the window
// takes focus itself.
void activate(QWidget* window, quint32 userTime = 0);
// Keeps the window above other applications' windows (the floating level) or at the normal level,
// through the window manager's state: changing window flags would re-create and remap the window.
void setKeepAbove(QWidget* window, bool above);
// The level last set by setKeepAbove, else the window's stays-on-top flag.
bool isKeptAbove(const QWidget* window);
// Makes a dialog or panel, before it is shown, transient for a native window of another process
// (a page's window in the web host), so the window manager keeps it above that window. Only on X11.
void setTransientForNative(QWidget* window, quint64 nativeParent);
}  // namespace KitWindows
