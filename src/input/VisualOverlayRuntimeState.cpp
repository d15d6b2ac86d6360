#include "input/VisualOverlayRuntimeState.h"

#include "appconfig/AppConfigManager.h"
#include "diagnostics/events/VisualOverlayDiagnostics.h"
#include "platform/Platform.h"

VisualOverlayRuntimeState& VisualOverlayRuntimeState::shared()
{
    static VisualOverlayRuntimeState* state = new VisualOverlayRuntimeState();
    return *state;
}

VisualOverlayRuntimeState::VisualOverlayRuntimeState(AppConfigManager* configs) : m_configs(configs)
{
    m_candidateBundleIDs = this->configs().visualOverlayDefaultRuleBundleIDs();
    recomputeRunningCandidates();
    m_workspace = Platform::current().workspace;
    if (m_workspace) {
        m_workspaceObserver =
            m_workspace->addObserver([this](const QString& name, const RunningApplication& application) {
                if (!application.bundleIdentifier) return;
                const QString& id = *application.bundleIdentifier;
                std::lock_guard guard(m_lock);
                if (name == Workspace::didLaunchApplicationNotification) {
                    if (m_candidateBundleIDs.contains(id)) m_runningCandidateBundleIDs.insert(id);
                } else if (name == Workspace::didTerminateApplicationNotification) {
                    m_runningCandidateBundleIDs.remove(id);
                }
            });
    }
    m_configObserver = NotificationCenter::defaultCenter().addObserver(
        AppConfigManager::appConfigDidChange, [this](const Notification&) {
            {
                std::lock_guard guard(m_lock);
                m_candidateBundleIDs = this->configs().visualOverlayDefaultRuleBundleIDs();
            }
            recomputeRunningCandidates();
        });
}

VisualOverlayRuntimeState::~VisualOverlayRuntimeState()
{
    if (m_workspaceObserver && Platform::current().workspace == m_workspace)
        m_workspace->removeObserver(*m_workspaceObserver);
    NotificationCenter::defaultCenter().removeObserver(m_configObserver);
}

AppConfigManager& VisualOverlayRuntimeState::configs() const
{
    return m_configs ? *m_configs : AppConfigManager::shared();
}

void VisualOverlayRuntimeState::recomputeRunningCandidates()
{
    QSet<QString> candidates;
    {
        std::lock_guard guard(m_lock);
        candidates = m_candidateBundleIDs;
    }
    QSet<QString> running;
    if (Workspace* workspace = Platform::current().workspace)
        for (const RunningApplication& app : workspace->runningApplications())
            if (app.bundleIdentifier && candidates.contains(*app.bundleIdentifier))
                running.insert(*app.bundleIdentifier);
    std::lock_guard guard(m_lock);
    m_runningCandidateBundleIDs = running;
}

int VisualOverlayRuntimeState::runningCandidateCount() const
{
    std::lock_guard guard(m_lock);
    return int(m_runningCandidateBundleIDs.size());
}

bool VisualOverlayRuntimeState::isRunningCandidate(const QString& bundleID) const
{
    std::lock_guard guard(m_lock);
    return m_runningCandidateBundleIDs.contains(bundleID);
}

QString VisualOverlayRuntimeState::diagnosticDescription() const
{
    std::lock_guard guard(m_lock);
    return VisualOverlayDiagnostics::runtimeStateDescription(m_candidateBundleIDs, m_runningCandidateBundleIDs);
}
