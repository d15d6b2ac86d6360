#include "clipboard/model/ShortcutReuseConflictRegistry.h"

#include <QStringList>

namespace {

struct ReuseRegistryState {
    ShortcutReuseConflictRegistry::Finder finder;
    ShortcutReuseConflictRegistry::ReasonText reasonText;
};

ReuseRegistryState& reuseRegistryState()
{
    static ReuseRegistryState state;
    return state;
}

}  // namespace

void ShortcutReuseConflictRegistry::install(Finder finder, ReasonText reasonText)
{
    reuseRegistryState() = {std::move(finder), std::move(reasonText)};
}

QList<ShortcutReuseConflict> ShortcutReuseConflictRegistry::findShortcutReuseConflicts(
    const ShortcutRecord& shortcut, const QString& usageIdentifier, const QSet<QString>& ignored, bool quickTriggers,
    bool configurations, const std::optional<QString>& bundleIdentifier)
{
    const auto& finder = reuseRegistryState().finder;
    if (!finder) return {};
    return finder(shortcut, usageIdentifier, ignored, quickTriggers, configurations, bundleIdentifier);
}

QString ShortcutReuseConflictRegistry::shortcutReuseReasonText(const QList<ShortcutReuseConflict>& conflicts)
{
    if (const auto& text = reuseRegistryState().reasonText) return text(conflicts);
    QStringList titles;
    for (const auto& conflict : conflicts.mid(0, 2)) titles << conflict.title;
    return titles.join(QStringLiteral(", "));
}
