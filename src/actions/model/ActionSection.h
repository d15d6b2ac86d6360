#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "foundation/Json.h"

// One action's switches.
struct ActionPreference {
    QString id;
    bool isEnabled = true;
    bool isToolbarVisible = true;

    bool operator==(const ActionPreference&) const = default;
    Json toJson() const;
    // "id" and "isEnabled" required; a missing or null "isToolbarVisible" reads as true.
    static std::optional<ActionPreference> fromJson(const Json& json);
};

// A titled group of action switches.
struct ActionSection {
    QString title;
    QList<ActionPreference> actions;

    bool operator==(const ActionSection&) const = default;
    Json toJson() const;
    static std::optional<ActionSection> fromJson(const Json& json);
};
