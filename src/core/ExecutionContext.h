#pragma once

#include "core/ActionEntryPoint.h"

#include <QMap>
#include <QSet>
#include <QString>

namespace QuivyxCore {

// Where a run was started and under which limits. Values are stored as given.
struct ExecutionContext {
    static constexpr quint64 defaultTimeoutNanoseconds = 30'000'000'000ULL;

    ActionEntryPoint entryPoint = ActionEntryPoint::test;
    QString localeIdentifier;
    quint64 timeoutNanoseconds = defaultTimeoutNanoseconds;
    QSet<QString> authorizedDomains;
    QMap<QString, QString> metadata;

    ExecutionContext() = default;
    ExecutionContext(ActionEntryPoint entryPoint, QString localeIdentifier,
                     quint64 timeoutNanoseconds = defaultTimeoutNanoseconds, QSet<QString> authorizedDomains = {},
                     QMap<QString, QString> metadata = {})
        : entryPoint(entryPoint),
          localeIdentifier(std::move(localeIdentifier)),
          timeoutNanoseconds(timeoutNanoseconds),
          authorizedDomains(std::move(authorizedDomains)),
          metadata(std::move(metadata))
    {}

    friend bool operator==(const ExecutionContext&, const ExecutionContext&) = default;
};

}  // namespace QuivyxCore
