#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "foundation/Json.h"
#include "settings/StoredEnum.h"

// What an edge launcher button launches. Stored as {"type": kind, <the kind's keys>}.
struct EdgeLaunchTarget {
    enum class Kind {
        builtInPanel,
        builtInAction,
        plugin,
        webPlugin,
        externalApplication,
        fileApplication,
        url,
        shortcut
    };

    Kind kind = Kind::builtInPanel;
    QString value;                    // identifier, plug-in id, bundle id, URL or Shortcut name
    std::optional<QString> actionID;  // plugin only
    QByteArray urlBookmark;           // fileApplication only

    static EdgeLaunchTarget builtInPanel(const QString& identifier) { return {Kind::builtInPanel, identifier, {}, {}}; }

    bool operator==(const EdgeLaunchTarget& o) const
    {
        if (kind != o.kind) return false;
        if (kind == Kind::fileApplication) return urlBookmark == o.urlBookmark;
        if (kind == Kind::plugin) return value == o.value && actionID == o.actionID;
        return value == o.value;
    }

    Json toJson() const;
    static std::optional<EdgeLaunchTarget> fromJson(const Json& json);
};

QUIVYX_STORED_ENUM(EdgeLaunchTarget::Kind, {EdgeLaunchTarget::Kind::builtInPanel, "builtInPanel"},
                   {EdgeLaunchTarget::Kind::builtInAction, "builtInAction"}, {EdgeLaunchTarget::Kind::plugin, "plugin"},
                   {EdgeLaunchTarget::Kind::webPlugin, "webPlugin"},
                   {EdgeLaunchTarget::Kind::externalApplication, "externalApplication"},
                   {EdgeLaunchTarget::Kind::fileApplication, "fileApplication"}, {EdgeLaunchTarget::Kind::url, "url"},
                   {EdgeLaunchTarget::Kind::shortcut, "shortcut"});
