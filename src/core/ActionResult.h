#pragma once

#include "core/ActionDescriptor.h"
#include "core/ActionExecutorKind.h"
#include "core/ActionOutput.h"
#include "core/ResultDestination.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <set>

namespace QuivyxCore {

// Who produced a result and where.
struct ActionProvenance {
    QString actionIdentifier;
    ActionExecutorKind executor = ActionExecutorKind::builtIn;
    bool processedLocally = true;
    std::optional<QString> serviceName;
    std::optional<QString> domain;

    friend bool operator==(const ActionProvenance&, const ActionProvenance&) = default;
};

// What a finished run reports.
struct ActionResult {
    ActionOutput output;
    QString summary;
    ActionProvenance provenance;
    std::set<ResultDestination> availableDestinations;
    QList<ActionDescriptor> suggestedNextActions;
    QMap<QString, QString> metadata;

    friend bool operator==(const ActionResult&, const ActionResult&) = default;
};

}  // namespace QuivyxCore
