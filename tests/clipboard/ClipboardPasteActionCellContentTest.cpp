#include "clipboard/ClipboardPasteActionCellContent.h"

#include <gtest/gtest.h>

namespace {

using Action = ClipboardHistoryCombinedPasteAction;
using Content = ClipboardPasteActionCellContent;

Action cellAction()
{
    Action a;
    a.id = QStringLiteral("ROW");
    a.triggerMode = ClipboardPasteActionTriggerMode::directShortcut;
    return a;
}

QStringList badgeTexts(const Content& c)
{
    QStringList texts;
    for (const auto& b : c.badges) texts << b.text;
    return texts;
}

}  // namespace

TEST(QuickPasteRowContent, EmptyRow)
{
    const Content empty = Content::makeCellContent(std::nullopt, {});
    EXPECT_EQ(empty.style, Content::Style::empty);
    EXPECT_EQ(empty.title, QStringLiteral("No Quick Paste Actions"));
    EXPECT_EQ(empty.iconName, QStringLiteral("keyboard.badge.ellipsis"));
    EXPECT_FALSE(empty.isEditable || empty.isNavigable || empty.isEnabled || empty.actionID);
}

TEST(QuickPasteRowContent, ActionRows)
{
    Action named = cellAction();
    named.name = QStringLiteral("  Lines  ");
    named.fixedCount = 0;
    Action tag = cellAction();
    tag.sourceFilter = ClipboardPasteActionSourceFilter::tag;
    tag.sourceTagID = QStringLiteral("GONE");
    tag.fixedCount = 60000;
    tag.isEnabled = false;
    Action tap = cellAction();
    tap.triggerMode = ClipboardPasteActionTriggerMode::editableDoubleTap;
    Action single = cellAction();
    single.kind = ClipboardPasteActionKind::singleItem;
    single.itemPosition = ClipboardPasteActionItemPosition::custom;
    single.customItemIndex = 1500;
    single.shortcut = ShortcutRecord(19, ShortcutRecord::controlFlag | ShortcutRecord::optionFlag);
    Action kept = tag;
    kept.sourceTagID = QStringLiteral("T1");

    struct Row {
        Action action;
        const char* title;
        QString subtitle;
        QStringList badges;
        const char* icon;
        QColor color;
    };
    const QString shortcut = single.shortcut->displayString();
    const Row rows[] = {
        {named,
         "Lines",
         "No Shortcut · Combined Paste · All · latest 1 item(s) · Oldest First · Inline",
         {"No Shortcut", "Combined", "All", "1 Items"},
         "bolt.fill",
         ClipboardPasteActionColors::green()},
        {tag,
         "Tag · 50000 Items · ↑ · Join",
         "No Shortcut · Combined Paste · Tag: Missing Tag · latest 50000 item(s) · Oldest First · Inline · Disabled",
         {"No Shortcut", "Combined", "Tag: Missing Tag", "50000 Items", "Disabled"},
         "bolt.fill",
         ClipboardPasteActionColors::green()},
        {kept,
         "Tag · 50000 Items · ↑ · Join",
         "No Shortcut · Combined Paste · Tag: Work · latest 50000 item(s) · Oldest First · Inline · Disabled",
         {"No Shortcut", "Combined", "Tag: Work", "50000 Items", "Disabled"},
         "bolt.fill",
         ClipboardPasteActionColors::green()},
        {tap,
         "All · 3 Items · ↑ · Join",
         "No Shortcut · Combined Paste · All · latest 3 item(s) · Oldest First · Inline",
         {"Editable Double-tap", "Combined", "All", "3 Items"},
         "cursorarrow.click.2",
         ClipboardPasteActionColors::orange()},
        {single,
         "All · #999",
         shortcut + " · Single Item · All · 999th Item",
         {"Direct Shortcut", "Single", "All", "#999"},
         "1.square",
         ClipboardPasteActionColors::teal()},
    };
    for (const Row& row : rows) {
        const Content c = Content::makeCellContent(row.action, {{QStringLiteral("T1"), QStringLiteral("Work")}});
        EXPECT_EQ(c.title, QString::fromUtf8(row.title));
        EXPECT_EQ(c.subtitle, row.subtitle);
        EXPECT_EQ(badgeTexts(c), row.badges);
        EXPECT_EQ(c.iconName, QString::fromLatin1(row.icon));
        EXPECT_EQ(c.iconColor, row.color) << row.title;
        EXPECT_EQ(c.isEnabled, row.action.isEnabled);
        EXPECT_TRUE(c.isEditable && c.isNavigable);
        EXPECT_EQ(c.actionID, QStringLiteral("ROW"));
    }
    EXPECT_EQ(Content::makeCellContent(tag, {}).badges.last().color, ClipboardPasteActionColors::gray());
    EXPECT_EQ(actionIconSource(tag).iconName, QStringLiteral("tag.fill"));
}
