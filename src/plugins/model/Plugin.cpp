#include "plugins/model/Plugin.h"

#include <QRegularExpression>

const QStringList& Plugin::directOpenAPINames()
{
    static const QStringList names{QStringLiteral("displayUI"),
                                   QStringLiteral("showAIResponseBubble"),
                                   QStringLiteral("showInteractiveImage"),
                                   QStringLiteral("openNativeGeminiImageStudio"),
                                   QStringLiteral("showInteractiveAudio"),
                                   QStringLiteral("showInteractiveVideo"),
                                   QStringLiteral("showAudio"),
                                   QStringLiteral("showVideo")};
    return names;
}

QList<PluginActionDefinition> Plugin::actionDefinitions() const
{
    QList<PluginActionDefinition> definitions;
    for (const PluginAction& action : manifest.actions)
        definitions.append({manifest.identifier + QLatin1Char('.') + action.englishTitle(), action, std::nullopt});
    for (const PluginShareTarget& target : manifest.shareTargets.value_or(QList<PluginShareTarget>{})) {
        PluginAction info;
        info.title = target.name;
        info.icon = target.icon ? target.icon : manifest.icon ? manifest.icon : QStringLiteral("square.and.arrow.up");
        info.description = target.description ? target.description : manifest.description;
        info.supportedFileExtensions = target.supportedFileExtensions;
        if (target.extensionKind) {
            info.extensionKind = target.extensionKind;
        } else {
            const auto kinds = target.supportedContentKinds();
            info.extensionKind =
                kinds.contains(PluginShareContentKind::file) || kinds.contains(PluginShareContentKind::image)
                    ? PluginExtensionKind::fileAction
                    : PluginExtensionKind::textAction;
        }
        definitions.append({manifest.identifier + QStringLiteral(".share.") + target.id, info, target});
    }
    return definitions;
}

QStringList Plugin::actionIdentifiers() const
{
    QStringList identifiers;
    for (const PluginActionDefinition& definition : actionDefinitions()) identifiers.append(definition.identifier);
    return identifiers;
}

std::optional<QString> Plugin::primaryActionIdentifier(std::optional<PluginExtensionKind> kind) const
{
    const QList<PluginActionDefinition> definitions = actionDefinitions();
    if (definitions.isEmpty()) return std::nullopt;
    if (kind) {
        const PluginExtensionKind pluginKind = manifest.effectiveExtensionKind();
        for (const PluginActionDefinition& definition : definitions) {
            if (definition.actionInfo.extensionKind.value_or(pluginKind) == *kind) return definition.identifier;
        }
    }
    return definitions.first().identifier;
}

std::optional<QString> Plugin::computeDirectOpenActionIdentifier() const
{
    for (const PluginAction& action : manifest.actions) {
        if (!action.script || action.script->isEmpty()) continue;
        if (manifest.ui || scriptReferencesAnyAPI(*action.script, directOpenAPINames()))
            return manifest.identifier + QLatin1Char('.') + action.englishTitle();
    }
    return std::nullopt;
}

PluginType Plugin::pluginType() const
{
    bool appleScript = false;
    bool shortcut = false;
    for (const PluginAction& action : manifest.actions) {
        if (action.shellScriptFile) return PluginType::shellScript;
        appleScript = appleScript || action.appleScriptFile.has_value();
        shortcut = shortcut || action.requiredShortcut.has_value();
    }
    if (!appleScript) return PluginType::js;
    return shortcut ? PluginType::appleScriptShortcut : PluginType::pureAppleScript;
}

std::optional<QString> Plugin::readScript(const QString& path) const
{
    if (!readPackageEntry) return std::nullopt;
    const std::optional<QByteArray> bytes = readPackageEntry(path);
    if (!bytes) return std::nullopt;
    QString text = QString::fromUtf8(*bytes);
    // Invalid UTF-8 decodes with replacement characters; a round trip tells.
    if (text.toUtf8() != *bytes) return std::nullopt;
    return text;
}

bool Plugin::scriptReferencesAnyAPI(const QString& scriptPath, const QStringList& names) const
{
    const QString key = (QStringList{scriptPath} + names).join(QChar(0));
    {
        std::lock_guard guard(m_scriptInspection->lock);
        if (const auto it = m_scriptInspection->references.constFind(key);
            it != m_scriptInspection->references.constEnd())
            return it.value();
    }
    bool found = false;
    if (const std::optional<QString> text = readScript(scriptPath)) {
        for (const QString& name : names) found = found || text->contains(name);
    }
    std::lock_guard guard(m_scriptInspection->lock);
    m_scriptInspection->references.insert(key, found);
    return found;
}

Plugin::NativeAvailabilityPattern Plugin::classifyScript(const QString& text)
{
    if (!text.contains(QLatin1String("isAvailable"))) return NativeAvailabilityPattern::noIsAvailable;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QString compact = QString(text).remove(whiteSpace);
    static const char* const trimmedShapes[] = {
        "functionisAvailable(context){returncontext.selectedText.trim().length>0;}",
        "functionisAvailable(context){returncontext.selectedText&&context.selectedText.trim().length>0;}",
        "functionisAvailable(context){returnBoolean(context&&context.selectedText&&context.selectedText.trim());}"};
    static const char* const nonEmptyShapes[] = {
        "functionisAvailable(context){returncontext.selectedText.length>0;}",
        "functionisAvailable(context){returncontext.selectedText&&context.selectedText.length>0;}"};
    static const char* const directOpenShapes[] = {
        "functionisAvailable(context){consthasSelection=Boolean(context&&context.selectedText&&context.selectedText."
        "trim());return{isAvailable:true,isContextMatch:hasSelection};}",
        "functionisAvailable(context){lethasSelection=Boolean(context&&context.selectedText&&context.selectedText."
        "trim());return{isAvailable:true,isContextMatch:hasSelection};}"};
    const auto containsAny = [&compact](const auto& shapes) {
        for (const char* shape : shapes)
            if (compact.contains(QLatin1String(shape))) return true;
        return false;
    };
    if (containsAny(trimmedShapes)) return NativeAvailabilityPattern::selectedTextTrimmedNonEmpty;
    if (containsAny(nonEmptyShapes)) return NativeAvailabilityPattern::selectedTextNonEmpty;
    if (containsAny(directOpenShapes)) return NativeAvailabilityPattern::directOpenWithSelectedTextContextMatch;
    return NativeAvailabilityPattern::unsupported;
}

Plugin::NativeAvailabilityPattern Plugin::nativeAvailabilityPattern(const PluginAction& action) const
{
    if (!action.script || action.script->isEmpty()) return NativeAvailabilityPattern::unsupported;
    const QString& path = *action.script;
    {
        std::lock_guard guard(m_scriptInspection->lock);
        if (const auto it = m_scriptInspection->patterns.constFind(path); it != m_scriptInspection->patterns.constEnd())
            return it.value();
    }
    const std::optional<QString> text = readScript(path);
    const NativeAvailabilityPattern pattern = text ? classifyScript(*text) : NativeAvailabilityPattern::unsupported;
    std::lock_guard guard(m_scriptInspection->lock);
    m_scriptInspection->patterns.insert(path, pattern);
    return pattern;
}

std::optional<Plugin::Availability> Plugin::nativeAvailability(const PluginAction& action,
                                                               const QString& selectedText) const
{
    const bool trimmedNonEmpty = !selectedText.trimmed().isEmpty();
    switch (nativeAvailabilityPattern(action)) {
    case NativeAvailabilityPattern::selectedTextNonEmpty: return Availability{!selectedText.isEmpty(), false};
    case NativeAvailabilityPattern::selectedTextTrimmedNonEmpty: return Availability{trimmedNonEmpty, false};
    case NativeAvailabilityPattern::directOpenWithSelectedTextContextMatch: return Availability{true, trimmedNonEmpty};
    case NativeAvailabilityPattern::noIsAvailable:
    case NativeAvailabilityPattern::unsupported: return std::nullopt;
    }
    return std::nullopt;
}
