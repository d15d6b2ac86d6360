#pragma once

#include "core/ActionExecuting.h"
#include "core/ActionRunning.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace QuivyxCore {

// Runs actions through a registry of executors keyed by action identifier: checks the input
// kind, finds the executor, races it against the context's time-out (on the Scheduler's clock)
// and maps every failure onto an ActionError. Any number of runs proceed at once.
class ActionRunner : public ActionRunning, public std::enable_shared_from_this<ActionRunner> {
public:
    // A later executor with the same identifier replaces an earlier one.
    explicit ActionRunner(const QList<std::shared_ptr<ActionExecuting>>& executors = {});

    // Stores the executor under its descriptor's id, replacing any earlier one.
    void registerExecutor(std::shared_ptr<ActionExecuting> executor);
    void unregister(const QString& identifier);
    std::shared_ptr<ActionExecuting> executor(const QString& identifier) const;

    ActionProgressStream run(ActionDescriptor descriptor, ActionInput input, ExecutionContext context) override;

private:
    mutable std::mutex m_lock;
    std::map<QString, std::shared_ptr<ActionExecuting>> m_executors;
};

}  // namespace QuivyxCore
