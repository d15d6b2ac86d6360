#include "access/AXMenuCommandProbe.h"

#include "foundation/Scheduler.h"
#include "platform/Platform.h"

#include <QSet>

QString toString(AXCommandAvailability a)
{
    switch (a) {
    case AXCommandAvailability::enabled: return QStringLiteral("enabled");
    case AXCommandAvailability::disabled: return QStringLiteral("disabled");
    case AXCommandAvailability::unknown: break;
    }
    return QStringLiteral("unknown");
}

namespace {

struct Read {
    qint32 error = AXErrorCode::success;
    AXValue value;
    bool ok() const { return error == AXErrorCode::success; }
    bool mild() const { return error == AXErrorCode::attributeUnsupported || error == AXErrorCode::noValue; }
    bool real() const { return !ok() && !mild(); }
};

Read read(AccessibilityService& ax, const AXElementRef& element, const QString& attribute)
{
    ax.setMessagingTimeout(element, AXMenuCommandProbe::messagingTimeout);
    AXResult<AXValue> r = ax.copyAttributeValue(element, attribute);
    return Read{r.error, r.value};
}

// A read of the expected shape; another shape is the general failure.
template <class T>
Read readAs(AccessibilityService& ax, const AXElementRef& element, const QString& attribute)
{
    Read r = read(ax, element, attribute);
    if (r.ok() && !r.value.is<T>()) r.error = AXErrorCode::failure;
    return r;
}

Read readElements(AccessibilityService& ax, const AXElementRef& element, const QString& attribute)
{
    Read r = readAs<AXValueList>(ax, element, attribute);
    if (r.ok())
        for (const AXValue& v : *r.value.get<AXValueList>())
            if (!v.is<AXElementRef>()) r.error = AXErrorCode::failure;
    return r;
}

QList<AXElementRef> elementsOf(const Read& r)
{
    QList<AXElementRef> list;
    if (const AXValueList* values = r.value.get<AXValueList>())
        for (const AXValue& v : *values) list << *v.get<AXElementRef>();
    return list;
}

std::optional<QString> stringOf(const Read& r)
{
    if (!r.ok()) return std::nullopt;
    return *r.value.get<QString>();
}

QString commandCharacter(SystemMenuItem command)
{
    switch (command) {
    case SystemMenuItem::copy: return QStringLiteral("c");
    case SystemMenuItem::cut: return QStringLiteral("x");
    case SystemMenuItem::paste: return QStringLiteral("v");
    default: return {};
    }
}

}  // namespace

const QList<SystemMenuItem>& AXMenuCommandProbe::editCommands()
{
    static const QList<SystemMenuItem> commands{SystemMenuItem::copy, SystemMenuItem::cut, SystemMenuItem::paste};
    return commands;
}

AXMenuCommandProbe& AXMenuCommandProbe::shared()
{
    // Never destroyed: joining its thread during static destruction, after the application
    // object is gone, could hang; the probe lives as long as the process anyway.
    static AXMenuCommandProbe* probe = new AXMenuCommandProbe;
    return *probe;
}

AXMenuCommandProbe::AXMenuCommandProbe() : m_queue(QStringLiteral("quivyx.axmenuprobe")) {}

void AXMenuCommandProbe::clearCache()
{
    m_queue.sync([this] { m_preflightLookups.clear(); });
}

AXMenuCommandProbe::CommandLookup AXMenuCommandProbe::unknownLookup()
{
    CommandLookup l;
    for (SystemMenuItem c : editCommands()) l.states[c] = AXCommandAvailability::unknown;
    return l;
}

AXMenuCommandProbe::CommandLookup AXMenuCommandProbe::disabledLookup()
{
    CommandLookup l;
    for (SystemMenuItem c : editCommands()) l.states[c] = AXCommandAvailability::disabled;
    return l;
}

AXMenuCommandProbe::CommandLookup AXMenuCommandProbe::lookupEditCommands(qint32 pid)
{
    Q_ASSERT(isCurrent());
    CommandLookup lookup = lookupMenuCommands(pid);
    // Many windows have no Edit menu (header bars, dialogs) yet cut the selection of their focused
    // editable text themselves: that is their enabled Cut.
    if (lookup.states.value(SystemMenuItem::cut) != AXCommandAvailability::enabled)
        if (std::optional<AXElementRef> text = focusedCuttableText(pid)) {
            lookup.states[SystemMenuItem::cut] = AXCommandAvailability::enabled;
            lookup.elements[SystemMenuItem::cut] = *text;
            lookup.actions[SystemMenuItem::cut] = QStringLiteral("AXCut");
        }
    return lookup;
}

std::optional<AXElementRef> AXMenuCommandProbe::focusedCuttableText(qint32 pid)
{
    AccessibilityService* ax = Platform::current().accessibility;
    if (!ax) return std::nullopt;
    const AXElementRef app = ax->application(pid);
    if (app.isNull()) return std::nullopt;
    const Read focused = readAs<AXElementRef>(*ax, app, QStringLiteral("AXFocusedUIElement"));
    if (!focused.ok() || focused.value.get<AXElementRef>()->isNull()) return std::nullopt;
    const AXElementRef text = *focused.value.get<AXElementRef>();
    ax->setMessagingTimeout(text, messagingTimeout);
    const AXResult<QStringList> actions = ax->copyActionNames(text);
    if (!actions.ok() || !actions.value.contains(QStringLiteral("AXCut"))) return std::nullopt;
    return text;
}

AXMenuCommandProbe::CommandLookup AXMenuCommandProbe::lookupMenuCommands(qint32 pid)
{
    AccessibilityService* service = Platform::current().accessibility;
    if (!service) return unknownLookup();
    AccessibilityService& ax = *service;
    const AXElementRef app = ax.application(pid);
    if (app.isNull()) return unknownLookup();

    Read bar = readAs<AXElementRef>(ax, app, QStringLiteral("AXMenuBar"));
    if (!bar.ok()) return unknownLookup();
    Read barItems = readElements(ax, *bar.value.get<AXElementRef>(), QStringLiteral("AXChildren"));
    if (!barItems.ok()) return unknownLookup();

    bool uncertain = false;
    std::optional<AXElementRef> editItem;
    const QString editIdentifier = SystemMenuItems::rawValue(SystemMenuItem::editMenu);
    for (const AXElementRef& item : elementsOf(barItems)) {
        Read identifier = readAs<QString>(ax, item, QStringLiteral("AXIdentifier"));
        Read title = readAs<QString>(ax, item, QStringLiteral("AXTitle"));
        uncertain = uncertain || identifier.real() || title.real();
        if (stringOf(identifier) == editIdentifier ||
            (stringOf(title) && SystemMenuItems::titles(SystemMenuItem::editMenu).contains(*stringOf(title)))) {
            editItem = item;
            break;
        }
    }
    if (!editItem) return uncertain ? unknownLookup() : disabledLookup();

    Read menus = readElements(ax, *editItem, QStringLiteral("AXChildren"));
    if (!menus.ok() || elementsOf(menus).isEmpty()) return menus.real() ? unknownLookup() : disabledLookup();
    Read items = readElements(ax, elementsOf(menus).first(), QStringLiteral("AXChildren"));
    if (!items.ok()) return unknownLookup();
    uncertain = false;

    CommandLookup lookup;
    for (const AXElementRef& item : elementsOf(items)) {
        Read identifier = readAs<QString>(ax, item, QStringLiteral("AXIdentifier"));
        Read character = readAs<QString>(ax, item, QStringLiteral("AXMenuItemCmdChar"));
        Read modifiers = readAs<qint64>(ax, item, QStringLiteral("AXMenuItemCmdModifiers"));
        Read title = readAs<QString>(ax, item, QStringLiteral("AXTitle"));
        uncertain = uncertain || identifier.real() || character.real() || modifiers.real() || title.real();
        for (SystemMenuItem command : editCommands()) {
            if (lookup.states.contains(command)) continue;
            bool matches = false;
            if (stringOf(identifier) == SystemMenuItems::rawValue(command)) {
                matches = true;
            } else if (std::optional<QString> ch = stringOf(character); ch && !ch->isEmpty()) {
                matches =
                    ch->toLower() == commandCharacter(command) && modifiers.ok() && *modifiers.value.get<qint64>() == 0;
            } else if (std::optional<QString> t = stringOf(title)) {
                matches = SystemMenuItems::titles(command).contains(*t);
            }
            if (!matches) continue;
            Read submenu = readElements(ax, item, QStringLiteral("AXChildren"));
            if (submenu.ok() && !elementsOf(submenu).isEmpty()) continue;
            uncertain = uncertain || submenu.real();
            Read enabled = read(ax, item, QStringLiteral("AXEnabled"));
            std::optional<bool> isEnabled;
            if (enabled.ok()) {
                if (const bool* b = enabled.value.get<bool>())
                    isEnabled = *b;
                else if (const qint64* n = enabled.value.get<qint64>())
                    isEnabled = *n != 0;
                else
                    enabled.error = AXErrorCode::failure;
            }
            if (isEnabled) {
                lookup.states[command] = *isEnabled ? AXCommandAvailability::enabled : AXCommandAvailability::disabled;
                lookup.elements[command] = item;
            } else {
                lookup.states[command] = AXCommandAvailability::unknown;
                uncertain = uncertain || enabled.real();
            }
        }
    }
    for (SystemMenuItem command : editCommands())
        if (!lookup.states.contains(command))
            lookup.states[command] = uncertain ? AXCommandAvailability::unknown : AXCommandAvailability::disabled;
    return lookup;
}

AXEditCommandAvailability AXMenuCommandProbe::preflightEditCommands(qint32 pid)
{
    Q_ASSERT(isCurrent());
    const QDateTime now = Scheduler::shared().now();
    for (auto it = m_preflightLookups.begin(); it != m_preflightLookups.end();) {
        if (it->second.msecsTo(now) > qint64(preflightLifetime * 1000))
            it = m_preflightLookups.erase(it);
        else
            ++it;
    }
    CommandLookup lookup = lookupEditCommands(pid);
    m_preflightLookups.insert(pid, {lookup, now});
    auto state = [&](SystemMenuItem c) { return lookup.states.value(c, AXCommandAvailability::unknown); };
    return {state(SystemMenuItem::copy), state(SystemMenuItem::cut), state(SystemMenuItem::paste)};
}

MenuCommandPressResult AXMenuCommandProbe::pressPreflightedCommand(SystemMenuItem command, qint32 pid)
{
    Q_ASSERT(isCurrent());
    auto it = m_preflightLookups.find(pid);
    if (it != m_preflightLookups.end() &&
        it->second.msecsTo(Scheduler::shared().now()) <= qint64(preflightLifetime * 1000))
        return pressCommand(command, it->first);
    m_preflightLookups.remove(pid);
    return MenuCommandPressResult::notPerformed;
}

MenuCommandPressResult AXMenuCommandProbe::pressCommand(SystemMenuItem command, const CommandLookup& lookup)
{
    AccessibilityService* ax = Platform::current().accessibility;
    if (!ax || lookup.states.value(command, AXCommandAvailability::unknown) != AXCommandAvailability::enabled ||
        !lookup.elements.contains(command))
        return MenuCommandPressResult::notPerformed;
    const AXElementRef element = lookup.elements.value(command);
    ax->setMessagingTimeout(element, messagingTimeout);
    const qint32 code = ax->performAction(element, lookup.actions.value(command, QStringLiteral("AXPress")));
    if (code == AXErrorCode::success) return MenuCommandPressResult::pressed;
    if (code == AXErrorCode::cannotComplete) return MenuCommandPressResult::pressTimedOut;
    return MenuCommandPressResult::notPerformed;
}
