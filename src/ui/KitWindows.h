#pragma once

class QPainter;
class QRectF;
class QWidget;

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
}  // namespace KitWindows
