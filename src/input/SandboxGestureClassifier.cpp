#include "input/SandboxGestureClassifier.h"

#include "platform/Platform.h"

SandboxGestureClassifier::~SandboxGestureClassifier()
{
    stopObservingActivation();
}

ScreenRegion SandboxGestureClassifier::beginGesture(const QPointF& point)
{
    Workspace* workspace = Platform::current().workspace;
    return beginGesture(point, workspace ? workspace->frontmostApplication() : std::nullopt);
}

ScreenRegion SandboxGestureClassifier::beginGesture(const QPointF& point,
                                                    const std::optional<RunningApplication>& frontmost)
{
    m_mouseDownLocation = point;
    m_activeApplication = frontmost;
    startObservingActivation();
    m_initialScreenRegion =
        m_activeApplication ? m_regionAnalyzer.region(m_activeApplication, point) : ScreenRegion::unknown;
    return m_initialScreenRegion;
}

ScreenRegion SandboxGestureClassifier::endGesture(const QPointF& point)
{
    stopObservingActivation();
    const ScreenRegion region =
        m_activeApplication ? m_regionAnalyzer.region(m_activeApplication, point) : ScreenRegion::unknown;
    reset();
    return region;
}

void SandboxGestureClassifier::reset()
{
    m_mouseDownLocation.reset();
    m_initialScreenRegion = ScreenRegion::unknown;
    m_activeApplication.reset();
}

void SandboxGestureClassifier::startObservingActivation()
{
    stopObservingActivation();
    Workspace* workspace = Platform::current().workspace;
    if (!workspace) return;
    m_observedWorkspace = workspace;
    m_appActivationObserver =
        workspace->addObserver([this](const QString& name, const RunningApplication& application) {
            if (name == Workspace::didActivateApplicationNotification) m_activeApplication = application;
        });
}

void SandboxGestureClassifier::stopObservingActivation()
{
    if (!m_appActivationObserver) return;
    // The workspace it was registered on, even when another has been installed since.
    if (m_observedWorkspace && Platform::current().workspace == m_observedWorkspace)
        m_observedWorkspace->removeObserver(*m_appActivationObserver);
    m_appActivationObserver.reset();
    m_observedWorkspace = nullptr;
}
