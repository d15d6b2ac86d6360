#pragma once

#include <QApplication>
#include <QStringList>

#include <memory>
#include <ostream>

#include "../appconfig/AppConfigTestSupport.h"
#include "access/AXManager.h"
#include "appconfig/AppConfigDerivation.h"
#include "input/EventMonitor.h"
#include "input/VisualOverlayRuntimeState.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/FakeWorkspace.h"

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Modifier keys and flags as the tests press them.
namespace Keys {
constexpr quint16 leftCommand = 55, rightCommand = 54, leftShift = 56, capsLock = 57, leftOption = 58, leftControl = 59;
constexpr quint16 k = 40, j = 38;
constexpr quint64 command = ShortcutRecord::commandFlag, option = ShortcutRecord::optionFlag,
                  shift = ShortcutRecord::shiftFlag, control = ShortcutRecord::controlFlag;
}  // namespace Keys

inline ShortcutRecord modifierShortcut(QList<quint16> keys, quint64 flags, int tapCount = 1)
{
    ShortcutRecord s(keys.last(), flags, keys, true, tapCount);
    return s;
}

inline ShortcutRecord keyShortcut(quint16 key, quint64 flags, int tapCount = 1)
{
    return ShortcutRecord(key, flags, std::nullopt, false, tapCount);
}

// The editable-target answer is the test's; nothing else of the accessibility layer is used.
class ScriptedAXManager : public AXManager {
public:
    TargetAssessment assessment = TargetAssessment::editable;
    TargetAssessment assessEditableTargetAtPoint(const QPointF&, bool) override { return assessment; }
    void enableElectronAccessibilityIfNeeded(const std::optional<RunningApplication>&) override {}
};

// One editor window (display bounds 100,100 800x600) of the frontmost application on the fake
// desktop, the per-application store with the global configuration the test shapes, a virtual
// clock, and a started monitor whose callbacks write what they receive into `events`.
class MonitorHarness {
public:
    static constexpr qint32 editorPID = 100;
    static inline const QString editorID = QStringLiteral("org.example.Editor");

    MonitorHarness()
    {
        testApplication<QApplication>("input_tests");
        platform.install();
        platform.keyPoster().setInputMonitor(&input());
        platform.workspace().setApplications({FakeWorkspace::makeApplication(editorPID, editorID, "Editor")});
        platform.workspace().setFrontmost(editorPID, false);
        WindowInfo window;
        window.ownerPID = editorPID;
        window.ownerName = QStringLiteral("Editor");
        window.bounds = QRectF(100, 100, 800, 600);
        platform.windowServer().setWindows({window});
        AppConfig& global = fixture.store().globalConfig;
        global.quickTriggers.clear();
        global.behavior.isDoubleClickDisabled = false;
        global.behavior.doubleClickTriggerKey.reset();
        global.behavior.doubleClickTriggerShortcut.reset();
        fixture.preferences->userDefaults.set(QStringLiteral("isOCRTriggerEnabled"), false);
    }

    // Builds and starts the monitor (after the test has shaped the configuration).
    EventMonitor& monitor()
    {
        if (!m_monitor) {
            overlayState = std::make_unique<VisualOverlayRuntimeState>(&fixture.store());
            EventMonitor::Dependencies d;
            d.configs = &fixture.store();
            d.preferences = fixture.preferences.get();
            d.ax = &ax;
            d.overlayState = overlayState.get();
            d.isTrusted = [this] { return trusted; };
            m_monitor = std::make_unique<EventMonitor>(d);
            record(*m_monitor);
            m_monitor->start();
        }
        return *m_monitor;
    }

    void record(EventMonitor& m)
    {
        m.onSelectionGestureWillBegin = [this] { events << "willBegin"; };
        m.onSelectionGesture = [this](const SelectionGestureType& g, const InputEvent&) {
            events << "gesture " + g.logDescription();
        };
        m.onSelectionGestureDidResolve = [this](const SelectionGestureType& g, const InputEvent&) {
            events << "didResolve " + g.logDescription();
        };
        m.onQuickTrigger = [this](const QuickTriggerConfig& t, const SelectionGestureType&, const InputEvent&) {
            events << "quickTrigger " + t.id;
        };
        m.onEditableDoubleTapCombinedPasteAction = [this](const ClipboardHistoryCombinedPasteAction& a,
                                                          const SelectionGestureType&,
                                                          const InputEvent&) { events << "combinedPaste " + a.id; };
        m.onQuickPasteToolbarTrigger = [this](const SelectionGestureType& g, const InputEvent&,
                                              const std::optional<QuickPasteToolbarFallbackRoute>& route) {
            events << "quickPaste " + g.logDescription() + " fallback=" + EventMonitor::describePendingRoute(route);
        };
        m.onSelectionTriggerRouteActivated = [this](const SelectionGestureType&) { events << "activated"; };
        m.onSelectionTriggerShortcutMatched = [this](const ShortcutRecord& s, const SelectionGestureType&) {
            events << "matched " + s.displayString();
        };
        m.onInFlightSelectionTriggerCancelled = [this] { events << "inFlightCancelled"; };
        m.onOCRSelectionGesture = [this](const OCRSelectionTriggerActivation& a, const SelectionGestureType&,
                                         const InputEvent&) {
            const QRectF& r = a.captureRect;
            events << QString("ocr (%1,%2,%3,%4) at (%5,%6)")
                          .arg(r.x())
                          .arg(r.y())
                          .arg(r.width())
                          .arg(r.height())
                          .arg(a.anchorPoint.x())
                          .arg(a.anchorPoint.y());
        };
    }

    FakeInputMonitor& input() { return platform.inputMonitor(); }
    AppConfig& global() { return fixture.store().globalConfig; }
    VirtualScheduler& clock() { return fixture.clock.scheduler; }
    // Runs the main-queue work items that are due (the did-resolve notice, recognition delivery).
    void settle() { clock().runDue(); }
    void advance(Duration by)
    {
        input().advanceTime(toSeconds(by));
        clock().advance(by);
    }
    QStringList take()
    {
        settle();
        return std::exchange(events, {});
    }

    // Screen points (origin bottom left) inside the editor's content area.
    static QPointF content(double x, double y) { return QPointF(100 + x, 1080 - (100 + y)); }

    // A drag in the content area from (x0, y0) to (x1, y1) with `flags` on every event.
    void drag(QPointF from, QPointF to, quint64 flags = 0)
    {
        input().mouseDown(from, 1, flags);
        input().mouseDragged((from + to) / 2, flags);
        input().mouseDragged(to, flags);
        input().mouseUp(to, 1, flags);
    }
    void press(QPointF at, quint64 flags = 0) { input().mouseDown(at, 1, flags); }
    void moveTo(QPointF at, quint64 flags = 0) { input().mouseDragged(at, flags); }
    void release(QPointF at, quint64 flags = 0) { input().mouseUp(at, 1, flags); }
    void doubleClick(QPointF at, quint64 flags = 0)
    {
        input().mouseDown(at, 1, flags);
        input().mouseUp(at, 1, flags);
        input().mouseDown(at, 2, flags);
        input().mouseUp(at, 2, flags);
    }

    AppConfigFixture fixture;
    FakePlatform platform;
    ScriptedAXManager ax;
    std::unique_ptr<VisualOverlayRuntimeState> overlayState;
    bool trusted = true;
    QStringList events;

private:
    std::unique_ptr<EventMonitor> m_monitor;
};
