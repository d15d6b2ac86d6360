#include "settings/ToolbarTriggerKey.h"

#include "foundation/Localization.h"
#include "settings/SettingsStrings.h"
#include "settings/ShortcutRecord.h"

namespace ToolbarTriggerKeys {
namespace {

const Component& controlComponent()
{
    SettingsStrings::ensureRegistered();
    static const Component c{0x40000, 59, modifierKeyName(0x40000), localized("Trigger_Key_Control")};
    return c;
}
const Component& optionComponent()
{
    SettingsStrings::ensureRegistered();
    static const Component c{0x80000, 58, modifierKeyName(0x80000), localized("Trigger_Key_Option")};
    return c;
}
const Component& commandComponent()
{
    SettingsStrings::ensureRegistered();
    static const Component c{0x100000, 55, modifierKeyName(0x100000), localized("Trigger_Key_Command")};
    return c;
}

const char* const names[] = {"none",          "command",        "option",        "control",
                             "commandOption", "commandControl", "optionControl", "commandOptionControl"};

}  // namespace

const QList<ToolbarTriggerKey>& allCases()
{
    static const QList<ToolbarTriggerKey> cases = {
        ToolbarTriggerKey::none,          ToolbarTriggerKey::command,
        ToolbarTriggerKey::option,        ToolbarTriggerKey::control,
        ToolbarTriggerKey::commandOption, ToolbarTriggerKey::commandControl,
        ToolbarTriggerKey::optionControl, ToolbarTriggerKey::commandOptionControl};
    return cases;
}

QString toString(ToolbarTriggerKey key)
{
    return QString::fromLatin1(names[static_cast<int>(key)]);
}

std::optional<ToolbarTriggerKey> fromString(const QString& text)
{
    for (ToolbarTriggerKey key : allCases())
        if (toString(key) == text) return key;
    return std::nullopt;
}

QList<Component> components(ToolbarTriggerKey key)
{
    switch (key) {
    case ToolbarTriggerKey::none: return {};
    case ToolbarTriggerKey::command: return {commandComponent()};
    case ToolbarTriggerKey::option: return {optionComponent()};
    case ToolbarTriggerKey::control: return {controlComponent()};
    case ToolbarTriggerKey::commandOption: return {optionComponent(), commandComponent()};
    case ToolbarTriggerKey::commandControl: return {controlComponent(), commandComponent()};
    case ToolbarTriggerKey::optionControl: return {controlComponent(), optionComponent()};
    case ToolbarTriggerKey::commandOptionControl: return {controlComponent(), optionComponent(), commandComponent()};
    }
    return {};
}

std::optional<quint64> modifierFlags(ToolbarTriggerKey key)
{
    if (key == ToolbarTriggerKey::none) return std::nullopt;
    quint64 flags = 0;
    for (const Component& c : components(key)) flags |= c.flag;
    return flags;
}

QString displayName(ToolbarTriggerKey key)
{
    if (key == ToolbarTriggerKey::none) return localized("None");
    return modifierFlagsDisplayText(modifierFlags(key).value_or(0));
}

}  // namespace ToolbarTriggerKeys
