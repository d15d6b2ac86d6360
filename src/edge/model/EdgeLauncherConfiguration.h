#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "edge/model/EdgeLaunchTarget.h"
#include "foundation/Json.h"
#include "settings/StoredEnum.h"

enum class EdgeLauncherEdge { top, bottom, left, right };
enum class EdgeLauncherVisibilityMode { autoHide, modifierReveal, alwaysVisible };
enum class EdgeLauncherButtonDisplayMode { iconOnly, iconAndText };
enum class EdgeLauncherPanelStyle { floatingGlass, edgeMagnet };

QUIVYX_STORED_ENUM(EdgeLauncherEdge, {EdgeLauncherEdge::top, "top"}, {EdgeLauncherEdge::bottom, "bottom"},
                   {EdgeLauncherEdge::left, "left"}, {EdgeLauncherEdge::right, "right"});
QUIVYX_STORED_ENUM(EdgeLauncherVisibilityMode, {EdgeLauncherVisibilityMode::autoHide, "autoHide"},
                   {EdgeLauncherVisibilityMode::modifierReveal, "modifierReveal"},
                   {EdgeLauncherVisibilityMode::alwaysVisible, "alwaysVisible"});
QUIVYX_STORED_ENUM(EdgeLauncherButtonDisplayMode, {EdgeLauncherButtonDisplayMode::iconOnly, "iconOnly"},
                   {EdgeLauncherButtonDisplayMode::iconAndText, "iconAndText"});
QUIVYX_STORED_ENUM(EdgeLauncherPanelStyle, {EdgeLauncherPanelStyle::floatingGlass, "floatingGlass"},
                   {EdgeLauncherPanelStyle::edgeMagnet, "edgeMagnet"});

struct EdgeLauncherIcon {
    enum class Kind { systemSymbol, text };
    Kind kind = Kind::systemSymbol;
    QString value;
    bool operator==(const EdgeLauncherIcon&) const = default;
};
QUIVYX_STORED_ENUM(EdgeLauncherIcon::Kind, {EdgeLauncherIcon::Kind::systemSymbol, "systemSymbol"},
                   {EdgeLauncherIcon::Kind::text, "text"});

struct EdgeLauncherAppearance {
    EdgeLauncherButtonDisplayMode buttonDisplayMode = EdgeLauncherButtonDisplayMode::iconOnly;
    EdgeLauncherPanelStyle panelStyle = EdgeLauncherPanelStyle::floatingGlass;
    bool showsAffordance = false;
    double affordanceThickness = 3.0;
    QString affordanceColorHex = QStringLiteral("#0A84FF");
    bool operator==(const EdgeLauncherAppearance&) const = default;
};

struct EdgeLauncherItem {
    QString id;  // UUID, upper case
    QString title;
    EdgeLauncherIcon icon;
    EdgeLauncherEdge edge = EdgeLauncherEdge::right;
    qint64 order = 0;
    double offset = 0;
    double size = 36;
    std::optional<EdgeLauncherVisibilityMode> visibilityModeOverride;
    EdgeLaunchTarget target;
    bool isEnabled = true;
    bool operator==(const EdgeLauncherItem&) const = default;
};

struct EdgeLauncherScreenConfiguration {
    QString id;
    std::optional<QString> displayUUID;  // absent: the main screen
    QList<EdgeLauncherItem> items;

    QString screenKey() const { return displayUUID.value_or(QStringLiteral("main")); }
    bool operator==(const EdgeLauncherScreenConfiguration&) const = default;
    // "main" with the translation and clipboard buttons on the right edge; new item ids each call.
    static EdgeLauncherScreenConfiguration defaultConfiguration();
};

// Everything the user sets about the edge launcher; stored as one JSON document.
struct EdgeLauncherConfiguration {
    bool isEnabled = true;
    EdgeLauncherVisibilityMode globalVisibilityMode = EdgeLauncherVisibilityMode::autoHide;
    bool hideInFullScreenApps = true;
    QSet<QString> hideForExcludedBundleIDs;
    EdgeLauncherAppearance appearance;
    QList<EdgeLauncherScreenConfiguration> screens;

    bool operator==(const EdgeLauncherConfiguration&) const = default;
    static EdgeLauncherConfiguration defaultConfiguration();

    Json toJson() const;
    static std::optional<EdgeLauncherConfiguration> fromJson(const Json& json);
    static std::optional<EdgeLauncherConfiguration> decode(const QByteArray& data);
};
