#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The legacy modifier combination attached to selection gestures ("toolbarTriggerKey" and the
// per-gesture keys of older per-application configurations). Stored as its case name.
enum class ToolbarTriggerKey {
    none,
    command,
    option,
    control,
    commandOption,
    commandControl,
    optionControl,
    commandOptionControl,
};

namespace ToolbarTriggerKeys {

struct Component {
    quint64 flag = 0;
    quint16 keyCode = 0;
    QString symbol;
    QString name;
};

const QList<ToolbarTriggerKey>& allCases();
QString toString(ToolbarTriggerKey key);
std::optional<ToolbarTriggerKey> fromString(const QString& text);

// Always in the order control, option, command.
QList<Component> components(ToolbarTriggerKey key);
std::optional<quint64> modifierFlags(ToolbarTriggerKey key);
QString displayName(ToolbarTriggerKey key);

}  // namespace ToolbarTriggerKeys
