#include "platform/Workspace.h"

void Workspace::openURL(const QUrl& url, OpenOutcome done)
{
    if (openURL(url))
        done(std::nullopt);
    else
        done(QStringLiteral("Nothing could open %1.").arg(url.toDisplayString()));
}

QList<RunningApplication> Workspace::runningApplications(const QString& bundleIdentifier)
{
    QList<RunningApplication> matches;
    for (const auto& application : runningApplications()) {
        if (application.bundleIdentifier == bundleIdentifier) matches.append(application);
    }
    return matches;
}
