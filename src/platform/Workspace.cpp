#include "platform/Workspace.h"

QList<RunningApplication> Workspace::runningApplications(const QString& bundleIdentifier)
{
    QList<RunningApplication> matches;
    for (const auto& application : runningApplications()) {
        if (application.bundleIdentifier == bundleIdentifier) matches.append(application);
    }
    return matches;
}
