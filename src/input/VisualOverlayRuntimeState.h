#pragma once

#include <QSet>
#include <QString>

#include <mutex>
#include <optional>

#include "foundation/NotificationCenter.h"
#include "platform/Workspace.h"

class AppConfigManager;

// Which screen tools of the built-in overlay catalogue are running now, kept current by launch,
// termination and configuration-change notifications. Readers take the lock for one read.
class VisualOverlayRuntimeState {
public:
    static VisualOverlayRuntimeState& shared();
    // Without a store, the shared one.
    explicit VisualOverlayRuntimeState(AppConfigManager* configs = nullptr);
    ~VisualOverlayRuntimeState();
    VisualOverlayRuntimeState(const VisualOverlayRuntimeState&) = delete;
    VisualOverlayRuntimeState& operator=(const VisualOverlayRuntimeState&) = delete;

    int runningCandidateCount() const;
    bool isRunningCandidate(const QString& bundleID) const;
    // "candidates=[a,b] running=[c]".
    QString diagnosticDescription() const;

    void recomputeRunningCandidates();

private:
    AppConfigManager& configs() const;

    AppConfigManager* m_configs;
    mutable std::mutex m_lock;
    QSet<QString> m_candidateBundleIDs;
    QSet<QString> m_runningCandidateBundleIDs;
    Workspace* m_workspace = nullptr;
    std::optional<Workspace::ObserverToken> m_workspaceObserver;
    NotificationCenter::Token m_configObserver = 0;
};
