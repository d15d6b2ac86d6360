#include "diagnostics/DiagnosticCheckupRegistry.h"

#include <mutex>

namespace {
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}
DiagnosticCheckupRegistry::ClipboardCloudCheckup& installed()
{
    static DiagnosticCheckupRegistry::ClipboardCloudCheckup checkup;
    return checkup;
}
}  // namespace

void DiagnosticCheckupRegistry::setClipboardCloudCheckup(ClipboardCloudCheckup checkup)
{
    std::lock_guard guard(registryMutex());
    installed() = std::move(checkup);
}

void DiagnosticCheckupRegistry::runClipboardCloudCheckup(const QString& reason, std::function<void()> done)
{
    ClipboardCloudCheckup checkup;
    {
        std::lock_guard guard(registryMutex());
        checkup = installed();
    }
    if (checkup) {
        checkup(reason, std::move(done));
    } else if (done) {
        done();
    }
}
