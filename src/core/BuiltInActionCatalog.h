#pragma once

#include "core/ActionExecuting.h"
#include "core/ActionRunner.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <memory>

namespace QuivyxCore {

// The nine built-in text utilities, titled in English or Chinese by the locale they are built for.
class BuiltInActionCatalog {
public:
    explicit BuiltInActionCatalog(const QString& localeIdentifier);
    explicit BuiltInActionCatalog(const QLocale& locale) : BuiltInActionCatalog(locale.name()) {}

    static QList<std::shared_ptr<ActionExecuting>> makeExecutors(const QString& localeIdentifier);
    static std::shared_ptr<ActionRunner> makeRunner(const QString& localeIdentifier);

    const QList<std::shared_ptr<ActionExecuting>>& executors() const { return m_executors; }
    QList<ActionDescriptor> descriptors() const;
    // Exact, case-sensitive match of the identifier.
    std::shared_ptr<ActionExecuting> findExecutor(const QString& identifier) const;

private:
    QList<std::shared_ptr<ActionExecuting>> m_executors;
};

}  // namespace QuivyxCore
