#include "core/DiagnosticLogBridge.h"

#include <memory>
#include <mutex>

namespace QuivyxCore {

namespace {
struct Slot {
    std::mutex lock;
    std::shared_ptr<const DiagnosticLogBridge::Sink> sink;
};

Slot& slot()
{
    static Slot* instance = new Slot();
    return *instance;
}
}  // namespace

void DiagnosticLogBridge::registerSink(Sink sink)
{
    auto fresh = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    std::shared_ptr<const Sink> previous;
    {
        std::lock_guard guard(slot().lock);
        previous = std::move(slot().sink);
        slot().sink = std::move(fresh);
    }
    // The earlier sink is released here, outside the lock.
}

void DiagnosticLogBridge::unregister()
{
    registerSink(nullptr);
}

void DiagnosticLogBridge::emitCode(CoreDiagnosticCode code)
{
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard guard(slot().lock);
        sink = slot().sink;
    }
    if (sink && *sink) (*sink)(toString(code));
}

}  // namespace QuivyxCore
