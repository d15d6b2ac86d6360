#pragma once

#include <QPointF>

#include <optional>

#include "input/ScreenRegionAnalyzer.h"
#include "platform/Workspace.h"

// The screen regions of one gesture's press and release, in the window of the application the
// gesture belongs to: the frontmost one at the press, or one activated while the button is down.
// Points are display coordinates (origin top left).
class SandboxGestureClassifier {
public:
    explicit SandboxGestureClassifier(AppConfigManager* configs = nullptr) : m_regionAnalyzer(configs) {}
    virtual ~SandboxGestureClassifier();
    SandboxGestureClassifier(const SandboxGestureClassifier&) = delete;
    SandboxGestureClassifier& operator=(const SandboxGestureClassifier&) = delete;

    virtual ScreenRegion beginGesture(const QPointF& point);
    // The same with the frontmost application already known (it costs a window-list walk on X11).
    ScreenRegion beginGesture(const QPointF& point, const std::optional<RunningApplication>& frontmost);
    // Classifies the release, then forgets the press.
    virtual ScreenRegion endGesture(const QPointF& point);
    virtual void startObservingActivation();
    virtual void stopObservingActivation();
    // Forgets the press; the activation observer stays until the next gesture begins.
    void reset();

    std::optional<QPointF> mouseDownLocation() const { return m_mouseDownLocation; }
    ScreenRegion initialScreenRegion() const { return m_initialScreenRegion; }
    const std::optional<RunningApplication>& activeApplication() const { return m_activeApplication; }

private:
    std::optional<QPointF> m_mouseDownLocation;
    ScreenRegion m_initialScreenRegion = ScreenRegion::unknown;
    std::optional<RunningApplication> m_activeApplication;
    std::optional<Workspace::ObserverToken> m_appActivationObserver;
    Workspace* m_observedWorkspace = nullptr;
    ScreenRegionAnalyzer m_regionAnalyzer;
};
