#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "appconfig/AppBehaviorConfig.h"
#include "appconfig/QuickTriggerConfig.h"
#include "clipboard/model/CombinedPasteRecords.h"
#include "foundation/Json.h"
#include "triggers/model/DragTriggerConfig.h"

// Margins of the application window that triggers ignore, in points.
struct AppRegionConfig {
    std::optional<double> titleBarHeight;
    std::optional<double> leftSidebarWidth;
    std::optional<double> rightSidebarWidth;
    std::optional<double> statusBarHeight;

    bool operator==(const AppRegionConfig&) const = default;
    Json toJson() const;
    static AppRegionConfig fromJson(const Json& json);
};

// Which toolbar actions the scope shows.
struct AppToolbarConfig {
    std::optional<QStringList> actionIDs;
    std::optional<bool> inheritsGlobal;

    bool operator==(const AppToolbarConfig&) const = default;
    Json toJson() const;
    static AppToolbarConfig fromJson(const Json& json);
};

// The scope's combined-paste settings.
struct AppClipboardHistoryConfig {
    std::optional<ClipboardHistoryCombinedPasteFormat> combinedPasteFormat;
    std::optional<bool> inheritsCombinedPasteFormat;
    std::optional<QList<ClipboardHistoryCombinedPasteAction>> combinedPasteActions;
    std::optional<bool> inheritsCombinedPasteActions;
    std::optional<ClipboardHistoryMixedCombinedPasteFileMode> mixedCombinedPasteFileMode;
    std::optional<bool> inheritsMixedCombinedPasteFileMode;

    bool operator==(const AppClipboardHistoryConfig&) const = default;
    bool isEmpty() const { return *this == AppClipboardHistoryConfig{}; }
    Json toJson() const;
    static AppClipboardHistoryConfig fromJson(const Json& json);
};

// The configuration of one application, or of the global default scope.
struct AppConfig {
    static inline const QString globalBundleID = QStringLiteral("com.quivyx.global.default");

    QString bundleID;
    std::optional<QString> displayName;
    AppBehaviorConfig behavior;
    AppRegionConfig regions;
    AppToolbarConfig toolbar{std::nullopt, true};
    AppClipboardHistoryConfig clipboardHistory;
    QList<QuickTriggerConfig> quickTriggers;
    QStringList suppressedInheritedQuickTriggerIDs;
    bool isUserCreated = false;
    std::optional<DragTriggerConfig> dragTriggerConfig;

    bool operator==(const AppConfig&) const = default;

    bool isGlobalScope() const { return bundleID == globalBundleID; }

    Json toJson() const;
    // Strict: throws DecodingError when a required key is missing or any nested value is bad.
    static AppConfig fromJson(const Json& json);
    static std::optional<AppConfig> decode(const QByteArray& data);
    // A whole file of the local or subscription layer: bundle identifier → configuration.
    static std::optional<QMap<QString, AppConfig>> decodeDictionary(const QByteArray& data);
    static Json dictionaryToJson(const QMap<QString, AppConfig>& configs);
};

// The text the configuration store writes: pretty-printed JSON.
QByteArray encodeAppConfigJson(const Json& json);
