#include "edge/model/EdgeLauncherConfiguration.h"

#include <cmath>

#include "foundation/Localization.h"
#include "foundation/Uuid.h"
#include "settings/RecordCoding.h"

using namespace JsonCoding;
using RecordCoding::enumIfPresent;
using RecordCoding::requireEnum;
using RecordCoding::text;

namespace {

Json itemToJson(const EdgeLauncherItem& item)
{
    Json json{{"id", item.id.toUpper()},
              {"title", item.title},
              {"icon", Json{{"type", text(item.icon.kind)}, {"value", item.icon.value}}},
              {"edge", text(item.edge)},
              {"order", item.order},
              {"offset", item.offset},
              {"size", item.size},
              {"target", item.target.toJson()},
              {"isEnabled", item.isEnabled}};
    if (item.visibilityModeOverride) json["visibilityModeOverride"] = text(*item.visibilityModeOverride);
    return json;
}

EdgeLauncherItem itemFromJson(const Json& json)
{
    EdgeLauncherItem item;
    const QString id = require<QString>(json, "id");
    if (!Uuid::isValid(id)) throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("id"));
    item.id = id.toUpper();
    item.title = require<QString>(json, "title");
    const Json icon = require<Json>(json, "icon");
    item.icon = {requireEnum<EdgeLauncherIcon::Kind>(icon, "type"), require<QString>(icon, "value")};
    item.edge = requireEnum<EdgeLauncherEdge>(json, "edge");
    item.order = require<qint64>(json, "order");
    item.offset = require<double>(json, "offset");
    item.size = require<double>(json, "size");
    item.visibilityModeOverride = enumIfPresent<EdgeLauncherVisibilityMode>(json, "visibilityModeOverride");
    const auto target = EdgeLaunchTarget::fromJson(require<Json>(json, "target"));
    if (!target) throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("target"));
    item.target = *target;
    item.isEnabled = requireIfPresent<bool>(json, "isEnabled").value_or(true);
    return item;
}

}  // namespace

EdgeLauncherScreenConfiguration EdgeLauncherScreenConfiguration::defaultConfiguration()
{
    auto item = [](qint64 order, const char* title, const char* symbol, double offset, const char* panel) {
        EdgeLauncherItem i;
        i.id = Uuid::make();
        i.title = localized(title);
        i.icon = {EdgeLauncherIcon::Kind::systemSymbol, QString::fromLatin1(symbol)};
        i.edge = EdgeLauncherEdge::right;
        i.order = order;
        i.offset = offset;
        i.size = 36;
        i.target = EdgeLaunchTarget::builtInPanel(QString::fromLatin1(panel));
        return i;
    };
    return {QStringLiteral("main"),
            std::nullopt,
            {item(0, "Quivyx Translation", "character.bubble", 120, "translationPanel"),
             item(1, "Quivyx Clipboard", "tray.and.arrow.down", 166, "clipboardHistory")}};
}

EdgeLauncherConfiguration EdgeLauncherConfiguration::defaultConfiguration()
{
    EdgeLauncherConfiguration c;
    c.screens = {EdgeLauncherScreenConfiguration::defaultConfiguration()};
    return c;
}

Json EdgeLauncherConfiguration::toJson() const
{
    Json excluded = Json::array();
    for (const QString& id : hideForExcludedBundleIDs) excluded.push_back(id.toStdString());
    Json screenArray = Json::array();
    for (const auto& screen : screens) {
        Json items = Json::array();
        for (const auto& item : screen.items) items.push_back(itemToJson(item));
        Json s{{"id", screen.id}, {"items", items}};
        if (screen.displayUUID) s["displayUUID"] = *screen.displayUUID;
        screenArray.push_back(s);
    }
    return Json{{"isEnabled", isEnabled},
                {"globalVisibilityMode", text(globalVisibilityMode)},
                {"hideInFullScreenApps", hideInFullScreenApps},
                {"hideForExcludedBundleIDs", excluded},
                {"appearance", Json{{"buttonDisplayMode", text(appearance.buttonDisplayMode)},
                                    {"panelStyle", text(appearance.panelStyle)},
                                    {"showsAffordance", appearance.showsAffordance},
                                    {"affordanceThickness", appearance.affordanceThickness},
                                    {"affordanceColorHex", appearance.affordanceColorHex}}},
                {"screens", screenArray}};
}

std::optional<EdgeLauncherConfiguration> EdgeLauncherConfiguration::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        EdgeLauncherConfiguration c;
        c.isEnabled = require<bool>(json, "isEnabled");
        c.globalVisibilityMode = requireEnum<EdgeLauncherVisibilityMode>(json, "globalVisibilityMode");
        c.hideInFullScreenApps = require<bool>(json, "hideInFullScreenApps");
        for (const QString& id :
             requireIfPresent<QStringList>(json, "hideForExcludedBundleIDs").value_or(QStringList{}))
            c.hideForExcludedBundleIDs.insert(id);
        if (const Json* a = JsonCoding::find(json, {"appearance"})) {
            requireObject(*a);
            c.appearance.buttonDisplayMode = enumIfPresent<EdgeLauncherButtonDisplayMode>(*a, "buttonDisplayMode")
                                                 .value_or(EdgeLauncherButtonDisplayMode::iconOnly);
            c.appearance.panelStyle =
                enumIfPresent<EdgeLauncherPanelStyle>(*a, "panelStyle").value_or(EdgeLauncherPanelStyle::floatingGlass);
            c.appearance.showsAffordance = requireIfPresent<bool>(*a, "showsAffordance").value_or(false);
            c.appearance.affordanceThickness = requireIfPresent<double>(*a, "affordanceThickness").value_or(3.0);
            c.appearance.affordanceColorHex =
                requireIfPresent<QString>(*a, "affordanceColorHex").value_or(QStringLiteral("#0A84FF"));
        }
        const Json screens = require<Json>(json, "screens");
        if (!screens.is_array()) throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("screens"));
        for (const Json& s : screens) {
            EdgeLauncherScreenConfiguration screen;
            screen.id = require<QString>(s, "id");
            screen.displayUUID = requireIfPresent<QString>(s, "displayUUID");
            const Json items = require<Json>(s, "items");
            if (!items.is_array()) throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("items"));
            for (const Json& i : items) screen.items.append(itemFromJson(i));
            c.screens.append(screen);
        }
        return c;
    });
}

std::optional<EdgeLauncherConfiguration> EdgeLauncherConfiguration::decode(const QByteArray& data)
{
    return RecordCoding::decodeData<EdgeLauncherConfiguration>(data);
}
