#include "actions/model/BuiltInActionCloneConfig.h"

#include <QSet>

#include <mutex>

#include "settings/RecordCoding.h"
#include "settings/SettingsNormalizers.h"

using namespace JsonCoding;

QString BuiltInActionCloneConfig::actionIdentifier() const
{
    const QString trimmed = SettingsNormalizers::trimmed(id);
    return trimmed.startsWith(identifierPrefix) ? trimmed : identifierPrefix + trimmed;
}

std::optional<BuiltInActionCloneConfig> BuiltInActionCloneConfig::find(const QString& identifier,
                                                                       const QList<BuiltInActionCloneConfig>& clones)
{
    const QString wanted = SettingsNormalizers::trimmed(identifier);
    if (wanted.isEmpty()) return std::nullopt;
    for (const auto& clone : clones)
        if (clone.actionIdentifier() == wanted || clone.id == wanted) return clone;
    return std::nullopt;
}

Json BuiltInActionCloneConfig::toJson() const
{
    Json json{{"id", id},
              {"sourceActionIdentifier", sourceActionIdentifier},
              {"displayName", displayName},
              {"createdAt", createdAt}};
    if (configuration) json["configuration"] = configuration->toJson();
    return json;
}

std::optional<BuiltInActionCloneConfig> BuiltInActionCloneConfig::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        BuiltInActionCloneConfig c;
        c.id = require<QString>(json, "id");
        c.sourceActionIdentifier = require<QString>(json, "sourceActionIdentifier");
        c.displayName = require<QString>(json, "displayName");
        c.createdAt = require<double>(json, "createdAt");
        if (const Json* configuration = JsonCoding::find(json, {"configuration"}))
            c.configuration = BuiltInActionConfiguration::fromJsonOrThrow(*configuration);
        return c;
    });
}

QString resolveCloneSourceActionIdentifier(const QString& identifier, const CloneLookup& lookup)
{
    QSet<QString> visited;
    QString current = identifier;
    while (BuiltInActionCloneConfig::isCloneIdentifier(current)) {
        if (visited.contains(current)) break;
        visited.insert(current);
        const auto clone = lookup ? lookup(current) : std::nullopt;
        if (!clone) break;
        current = clone->sourceActionIdentifier;
    }
    return current;
}

namespace CloneRegistry {
namespace {
std::mutex& mutex()
{
    static std::mutex m;
    return m;
}
CloneLookup& installed()
{
    static CloneLookup lookup;
    return lookup;
}
}  // namespace

void setLookup(CloneLookup lookup)
{
    std::lock_guard lock(mutex());
    installed() = std::move(lookup);
}

std::optional<BuiltInActionCloneConfig> find(const QString& identifier)
{
    CloneLookup lookup;
    {
        std::lock_guard lock(mutex());
        lookup = installed();
    }
    return lookup ? lookup(identifier) : std::nullopt;
}

QString resolve(const QString& identifier)
{
    return resolveCloneSourceActionIdentifier(identifier, [](const QString& id) { return find(id); });
}
}  // namespace CloneRegistry
