#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <functional>
#include <optional>
#include <utility>

// Shared xcb plumbing of the X11 implementations: the connections, an atom cache, property reads
// and the one place where X coordinates become the Cocoa (bottom-left origin, y up) and Quartz
// (top-left origin, y down) coordinates of the layer's interfaces.
//
// Threads: xcb connections are thread safe. gui() is Qt's own connection when the GUI runs on
// xcb (events for it arrive through Qt's event loop, so grabs and our windows live there);
// worker threads that wait for events open their own connection with open().
class X11Connection {
public:
    // Qt's connection when QGuiApplication runs on xcb, else one private connection of the
    // process to $DISPLAY; null when no X display answers.
    static xcb_connection_t* gui();
    // Default screen's root window of gui().
    static xcb_window_t root();
    static xcb_screen_t* screen(xcb_connection_t* c);
    static bool isAvailable() { return gui() != nullptr; }
    // True when gui() is Qt's connection (X events then reach native event filters).
    static bool isQtConnection();

    // A new connection to the display, owned by the caller (xcb_disconnect); null on failure.
    static xcb_connection_t* open();

    // Atoms are server wide: one cache for every connection. Thread safe.
    static xcb_atom_t atom(const char* name);
    static xcb_atom_t atom(const QByteArray& name) { return atom(name.constData()); }
    static QByteArray atomName(xcb_atom_t atom);

    // A whole property (any length). Absent when the window or property does not exist.
    struct Property {
        xcb_atom_t type = XCB_NONE;
        quint8 format = 0;
        QByteArray value;
        // 32-bit values as the server sent them.
        QList<quint32> values32() const;
    };
    static std::optional<Property> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type = XCB_ATOM_ANY, bool deleteAfter = false);
    // WM_CLASS (instance, class), empty strings when absent.
    static std::pair<QString, QString> wmClass(xcb_connection_t* c, xcb_window_t window);
    // The top-level client window (the one with WM_STATE) that holds `window`, or `window` itself.
    static xcb_window_t clientWindowFor(xcb_connection_t* c, xcb_window_t window);
    // Process id of the client that created `window`, from the X-Resource extension (0: unknown).
    static quint32 clientPid(xcb_connection_t* c, xcb_window_t window);
    // The window with the input focus, resolved to its top-level client window (0: none).
    static xcb_window_t focusedClientWindow(xcb_connection_t* c);

    // Coordinates. The primary screen's top left is the origin of both systems; one point is one
    // device-independent pixel. The primary screen geometry comes from Qt on the main thread and
    // is cached for other threads; without Qt it is the root window.
    static QRect primaryScreenPixels();
    static qreal devicePixelRatio();
    static QPointF cocoaFromX(QPointF xPixels);
    static QPointF xFromCocoa(QPointF cocoa);
    static QPointF quartzFromX(QPointF xPixels);
    static QPointF xFromQuartz(QPointF quartz);
    static QRectF cocoaRectFromX(const QRect& xPixels);
    static QRectF quartzRectFromX(const QRect& xPixels);
    static QRect xRectFromQuartz(const QRectF& quartz);
    // Refreshes the cached primary screen (call on the main thread after screen changes).
    static void refreshScreenCache();
};
