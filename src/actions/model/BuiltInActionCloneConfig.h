#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "actions/model/BuiltInActionConfiguration.h"
#include "foundation/Json.h"

// A user's clone of a built-in action.
struct BuiltInActionCloneConfig {
    static inline const QString identifierPrefix = QStringLiteral("com.Quivyx.actions.clone.");

    QString id;
    QString sourceActionIdentifier;
    QString displayName;
    double createdAt = 0;
    std::optional<BuiltInActionConfiguration> configuration;

    bool operator==(const BuiltInActionCloneConfig&) const = default;

    // The trimmed id when it already carries the prefix, else the prefix and the trimmed id.
    QString actionIdentifier() const;
    static bool isCloneIdentifier(const QString& identifier) { return identifier.startsWith(identifierPrefix); }

    // The first clone whose action identifier or stored id equals the trimmed identifier.
    static std::optional<BuiltInActionCloneConfig> find(const QString& identifier,
                                                        const QList<BuiltInActionCloneConfig>& clones);

    Json toJson() const;
    static std::optional<BuiltInActionCloneConfig> fromJson(const Json& json);
};

using CloneLookup = std::function<std::optional<BuiltInActionCloneConfig>(const QString& identifier)>;

// Follows clone identifiers back to the built-in action they stand for; a missing clone or a
// cycle stops the walk.
QString resolveCloneSourceActionIdentifier(const QString& identifier, const CloneLookup& lookup);

// The lookup of stored clones that the settings store installs; without one, clone identifiers
// resolve to themselves.
namespace CloneRegistry {
void setLookup(CloneLookup lookup);
std::optional<BuiltInActionCloneConfig> find(const QString& identifier);
QString resolve(const QString& identifier);
}  // namespace CloneRegistry
