#pragma once

#include <QString>

#include <functional>

#include "core/CoreDiagnosticCode.h"

namespace QuivyxCore {

// The core module cannot call the application's log routine, so it hands its event codes to one
// sink that the host registers. Without a sink the events are dropped; nothing is replayed later.
class DiagnosticLogBridge {
public:
    using Sink = std::function<void(const QString& code)>;

    DiagnosticLogBridge() = delete;

    // Replaces any earlier sink. ("register" and "emit" are taken by C++ and Qt.)
    static void registerSink(Sink sink);
    static void unregister();
    // Calls the sink, if any, on the caller's thread and outside the lock, so a sink may itself
    // register, unregister or emit.
    static void emitCode(CoreDiagnosticCode code);
};

}  // namespace QuivyxCore
