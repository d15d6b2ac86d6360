#pragma once

#include <QString>

#include <functional>

// The clipboard iCloud check-up that the developer window runs. The clipboard sync service
// installs its check-up here; until it does, a check-up completes at once with nothing to report.
class DiagnosticCheckupRegistry {
public:
    // Runs the check-up for a reason and calls done on the main thread when it is over.
    using ClipboardCloudCheckup = std::function<void(const QString& reason, std::function<void()> done)>;

    static void setClipboardCloudCheckup(ClipboardCloudCheckup checkup);
    static void runClipboardCloudCheckup(const QString& reason, std::function<void()> done);
};
