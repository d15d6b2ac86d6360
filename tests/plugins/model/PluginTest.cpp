// The installed plug-in: entry identifiers, primary and direct-open entries, plug-in type and the
// availability tests recognised without a script engine.
#include "plugins/model/Plugin.h"

#include <gtest/gtest.h>

namespace {

Plugin pluginFrom(const char* manifest, QHash<QString, QByteArray> entries = {}, int* reads = nullptr)
{
    Plugin plugin;
    plugin.manifest = PluginManifest::fromJsonData(manifest);
    plugin.readPackageEntry = [entries, reads](const QString& path) -> std::optional<QByteArray> {
        if (reads) ++*reads;
        if (!entries.contains(path)) return std::nullopt;
        return entries.value(path);
    };
    return plugin;
}

}  // namespace

TEST(InstalledPlugin, EntriesAreActionsThenShareTargets)
{
    const Plugin plugin = pluginFrom(R"({"identifier":"P","name":"N","author":"A","description":"D","version":"1",
        "actions":[{"title":"Make it Loud"},{"title":{"de":"Leise","fr":"Doux"}}],
        "shareTargets":[{"id":"mail","name":"Mail","kind":"airDrop"},
                        {"id":"web","name":"Web","kind":"urlScheme","icon":"globe","description":"To the web"}]})");
    EXPECT_EQ(plugin.actionIdentifiers(), (QStringList{"P.Make it Loud", "P.Leise", "P.share.mail", "P.share.web"}));
    const auto definitions = plugin.actionDefinitions();
    EXPECT_EQ(definitions[2].actionInfo.icon, QStringLiteral("square.and.arrow.up"));
    EXPECT_EQ(definitions[2].actionInfo.extensionKind, PluginExtensionKind::fileAction);
    EXPECT_EQ(definitions[2].actionInfo.description->translations.value("en"), "D");
    EXPECT_EQ(definitions[3].actionInfo.extensionKind, PluginExtensionKind::textAction);
    EXPECT_EQ(definitions[3].actionInfo.icon, QStringLiteral("globe"));
    EXPECT_EQ(definitions[3].shareTarget->id, "web");
    EXPECT_FALSE(definitions[0].shareTarget.has_value());

    // The first entry of the kind; the plug-in's kind stands in for actions without one.
    EXPECT_EQ(plugin.primaryActionIdentifier(PluginExtensionKind::fileAction), QStringLiteral("P.Make it Loud"));
    const Plugin text = pluginFrom(R"({"identifier":"T","name":"N","author":"A","description":"D","version":"1",
        "actions":[{"title":"Only"}]})");
    EXPECT_EQ(text.primaryActionIdentifier(PluginExtensionKind::fileAction), QStringLiteral("T.Only"));
    EXPECT_EQ(pluginFrom(R"({"identifier":"E","name":"N","author":"A","description":"D","version":"1","actions":[]})")
                  .primaryActionIdentifier(),
              std::nullopt);
}

TEST(InstalledPlugin, DirectOpenActionAndType)
{
    const char* const withUI = R"({"identifier":"P","name":"N","author":"A","description":"D","version":"1",
        "ui":{"main":"index.html"},
        "actions":[{"title":"No Script","appleScriptFile":"a.scpt"},{"title":"Second","script":"missing.js"},
                   {"title":"Third","requiredShortcut":"S"}]})";
    const Plugin ui = pluginFrom(withUI);
    EXPECT_EQ(ui.computeDirectOpenActionIdentifier(), QStringLiteral("P.Second"));
    EXPECT_EQ(ui.pluginType(), PluginType::appleScriptShortcut);

    int reads = 0;
    const Plugin scripted = pluginFrom(
        R"({"identifier":"Q","name":"N","author":"A","description":"D","version":"1",
        "actions":[{"title":"Plain","script":"plain.js"},{"title":"Window","script":"win.js","shellScriptFile":""}]})",
        {{"plain.js", "function performAction() {}"}, {"win.js", "// opens\nQuivyx.displayUI({htmlPath: 'x'})"}},
        &reads);
    EXPECT_EQ(scripted.computeDirectOpenActionIdentifier(), QStringLiteral("Q.Window"));
    EXPECT_EQ(scripted.computeDirectOpenActionIdentifier(), QStringLiteral("Q.Window"));
    EXPECT_EQ(reads, 2);  // each script once
    EXPECT_EQ(scripted.pluginType(), PluginType::shellScript);
}

TEST(InstalledPlugin, NativeAvailabilityShapes)
{
    const QHash<QString, QByteArray> scripts{
        {"trim.js", "function isAvailable(context) {\n    return context.selectedText.trim().length > 0;\n}\n"},
        {"plain.js", "function isAvailable(context){return context.selectedText.length>0;}"},
        {"direct.js", "function isAvailable(context) { const hasSelection = Boolean(context && context.selectedText "
                      "&& context.selectedText.trim()); return { isAvailable: true, isContextMatch: hasSelection }; }"},
        {"none.js", "function performAction() {}"},
        {"comment.js", "// isAvailable is not needed\nfunction performAction() {}"},
        {"bad.js", QByteArray("function isAvailable(){}\xff")},
    };
    const Plugin plugin = pluginFrom(
        R"({"identifier":"P","name":"N","author":"A","description":"D","version":"1","actions":[]})", scripts);
    const auto action = [](const char* script) {
        PluginAction a;
        if (*script) a.script = QString::fromLatin1(script);
        return a;
    };
    using N = Plugin::NativeAvailabilityPattern;
    using A = Plugin::Availability;
    const struct {
        const char* script;
        N pattern;
        const char* text;
        std::optional<A> answer;
    } cases[] = {
        {"trim.js", N::selectedTextTrimmedNonEmpty, "   ", A{false, false}},
        {"trim.js", N::selectedTextTrimmedNonEmpty, " x ", A{true, false}},
        {"plain.js", N::selectedTextNonEmpty, "   ", A{true, false}},
        {"plain.js", N::selectedTextNonEmpty, "", A{false, false}},
        {"direct.js", N::directOpenWithSelectedTextContextMatch, "", A{true, false}},
        {"direct.js", N::directOpenWithSelectedTextContextMatch, "x", A{true, true}},
        {"none.js", N::noIsAvailable, "x", std::nullopt},
        {"comment.js", N::unsupported, "x", std::nullopt},
        {"bad.js", N::unsupported, "x", std::nullopt},
        {"missing.js", N::unsupported, "x", std::nullopt},
        {"", N::unsupported, "x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plugin.nativeAvailabilityPattern(action(c.script)), c.pattern) << c.script;
        EXPECT_EQ(plugin.nativeAvailability(action(c.script), QString::fromUtf8(c.text)), c.answer) << c.script;
    }
}
