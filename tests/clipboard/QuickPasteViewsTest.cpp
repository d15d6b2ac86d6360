#include "clipboard/ClipboardPasteActionEditorViewController.h"
#include "clipboard/ClipboardPasteActionTableCellView.h"
#include "clipboard/CombinedPasteManagementViewController.h"
#include "clipboard/model/ShortcutReuseConflictRegistry.h"
#include "ui/CustomSegmentedControl.h"
#include "ui/GlassPaddedButton.h"
#include "TestOutput.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Action = ClipboardHistoryCombinedPasteAction;

Action viewAction(const char* id, double createdAt, std::optional<ShortcutRecord> shortcut = {})
{
    Action a;
    a.id = QString::fromLatin1(id);
    a.triggerMode = ClipboardPasteActionTriggerMode::directShortcut;
    a.isUserConfigured = true;
    a.createdAt = createdAt;
    a.fixedCount = 3;
    a.shortcut = std::move(shortcut);
    return a;
}

void grabView(QWidget* view, const QString& name)
{
    QDir().mkpath(testEnvironmentPath("QUICKPASTE_GRABS"));
    for (const auto& [appearance, suffix] :
         {std::pair{Appearance::aqua(), "light"}, std::pair{Appearance::darkAqua(), "dark"}}) {
        AppearanceManager::setAppearance(view, appearance);
        view->grab().save((testEnvironmentPath("QUICKPASTE_GRABS") + QStringLiteral("/%1-%2.png"))
                              .arg(name, QString::fromLatin1(suffix)));
    }
}

}  // namespace

struct QuickPasteListFixture : ::testing::Test {
    QList<QList<Action>> updates;
    QList<std::pair<QStringList, QSet<QString>>> toolbarChanges;
    QList<ClipboardHistoryTagSummary> tags;

    std::unique_ptr<CombinedPasteManagementViewController> make(QList<Action> actions)
    {
        AppConfig config;
        config.clipboardHistory.combinedPasteActions = actions;
        CombinedPasteManagementViewController::Services services;
        services.updateGlobalToolbarActions = [this](const QStringList& add, const QSet<QString>& remove) {
            toolbarChanges.append({add, remove});
        };
        services.tagSummaries = [this] { return tags; };
        auto controller = std::make_unique<CombinedPasteManagementViewController>(
            QStringLiteral("Quick Paste Actions"), config, true,
            CombinedPasteManagementViewController::PresentationMode::sheet, nullptr,
            [this](const QList<Action>& list) { updates.append(list); }, services);
        return controller;
    }
};

TEST_F(QuickPasteListFixture, RowsAndTheirCommits)
{
    auto list = make({});
    ASSERT_EQ(list->rows().size(), 1);
    EXPECT_EQ(list->rows()[0].kind, CombinedPasteManagementViewController::RowKind::empty);
    EXPECT_EQ(CombinedPasteManagementViewController::rowHeight(list->rows()[0]), 92);
    EXPECT_FALSE(list->cells()[0]->enabledSwitch()->isVisibleTo(list.get()));

    list->upsertAction(viewAction("A", 1, ShortcutRecord(0, ShortcutRecord::controlFlag)));
    list->upsertAction(viewAction("B", 2));
    ASSERT_EQ(list->rows().size(), 2);
    EXPECT_EQ(toolbarChanges.last().first, QStringList{"com.Quivyx.clipboardHistory.pasteAction.B"});
    EXPECT_EQ(list->cells()[0]->titleLabel()->text(),
              ShortcutRecord(0, ShortcutRecord::controlFlag).displayString() + " Trigger All · 3 Items · ↑ · Join");

    // Disabling takes the action out of the toolbar list; enabling puts it back.
    list->toggleAction(QStringLiteral("A"), false);
    EXPECT_TRUE(toolbarChanges.last().first.isEmpty());
    EXPECT_EQ(toolbarChanges.last().second, QSet<QString>{"com.Quivyx.clipboardHistory.pasteAction.A"});
    EXPECT_FALSE(updates.last()[0].isEnabled);
    QTest::mouseClick(list->cells()[0]->enabledSwitch(), Qt::LeftButton);
    EXPECT_TRUE(updates.last()[0].isEnabled);

    // The row's shortcut: the same trigger as another action is refused, a free one is stored.
    const ShortcutRecord taken(0, ShortcutRecord::controlFlag);
    EXPECT_EQ(list->shortcutChangeError(QStringLiteral("B"), taken),
              QStringLiteral("Another clipboard paste action already uses this trigger."));
    const int before = int(updates.size());
    list->applyShortcutChange(QStringLiteral("B"), taken);
    ASSERT_EQ(updates.size(), before);
    list->applyShortcutChange(QStringLiteral("B"), ShortcutRecord(11, ShortcutRecord::controlFlag));
    EXPECT_EQ(updates.last()[1].shortcut, ShortcutRecord(11, ShortcutRecord::controlFlag));
    // Its own previous registration does not count as a reuse.
    QSet<QString> ignored;
    ShortcutReuseConflictRegistry::install(
        [&](const ShortcutRecord&, const QString&, const QSet<QString>& ids, bool, bool, const auto&) {
            ignored = ids;
            return QList<ShortcutReuseConflict>{};
        },
        {});
    EXPECT_EQ(list->shortcutChangeError(QStringLiteral("B"), ShortcutRecord(12, ShortcutRecord::controlFlag)),
              std::nullopt);
    EXPECT_TRUE(ignored.contains("com.Quivyx.clipboardHistory.combinedPaste.direct." +
                                 ShortcutRecord(11, ShortcutRecord::controlFlag).identityKey()));
    ShortcutReuseConflictRegistry::install({}, {});

    // A tag action without a tag refuses every shortcut change, clearing included.
    Action tagless = viewAction("T", 3);
    tagless.sourceFilter = ClipboardPasteActionSourceFilter::tag;
    list->upsertAction(tagless);
    EXPECT_EQ(list->shortcutChangeError(QStringLiteral("T"), std::nullopt),
              QStringLiteral("Choose a tag for the Tag source range."));

    grabView(list.get(), QStringLiteral("quick-paste-actions"));

    // Deleting every action shows the empty row again.
    for (const char* id : {"A", "B", "T"})
        QTest::mouseClick(list->cells()[0]->deleteButton(), Qt::LeftButton), (void)id;
    EXPECT_EQ(list->rows()[0].kind, CombinedPasteManagementViewController::RowKind::empty);
    EXPECT_TRUE(updates.last().isEmpty());
}

TEST_F(QuickPasteListFixture, ARowRefusesARejectedShortcutAndReportsAClearedOne)
{
    auto list = make({viewAction("A", 1, ShortcutRecord(0, ShortcutRecord::controlFlag)), viewAction("B", 2)});
    ClipboardPasteActionTableCellView* row = list->cells()[1];
    QList<std::optional<ShortcutRecord>> reported;
    row->onShortcutChanged = [&](const QString&, const std::optional<ShortcutRecord>& s) { reported << s; };
    row->shortcutRecorderDidChange(row->shortcutRecorder(), ShortcutRecord(0, ShortcutRecord::controlFlag));
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(row->shortcutRecorder()->validationMessage(),
              QStringLiteral("Another clipboard paste action already uses this trigger."));
    row->shortcutRecorderDidChange(row->shortcutRecorder(), ShortcutRecord(1, ShortcutRecord::controlFlag));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(row->shortcutRecorder()->validationMessage(), std::nullopt);
    row->shortcutRecorderDidClear(row->shortcutRecorder());
    EXPECT_EQ(reported.last(), std::nullopt);
    EXPECT_EQ(row->titleLabel()->text(), QStringLiteral("All · 3 Items · ↑ · Join"));

    // A reused cell never fires the previous row's callbacks.
    row->prepareForReuse();
    row->shortcutRecorderDidClear(row->shortcutRecorder());
    EXPECT_EQ(reported.size(), 2);

    // The icon square of an editable row opens the icon editor.
    QStringList icons;
    list->cells()[0]->onEditIcon = [&](const QString& id) { icons << id; };
    QTest::mouseClick(list->cells()[0]->iconBackgroundView(), Qt::LeftButton);
    EXPECT_EQ(icons, QStringList{"A"});
}

TEST_F(QuickPasteListFixture, EditorLoadsRefreshesAndSaves)
{
    auto list = make({});
    list->addAction();
    ClipboardPasteActionEditorViewController* editor = list->presentedEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->titleLabel()->text(), QStringLiteral("Add Quick Paste Action"));
    EXPECT_FALSE(editor->deleteButton()->isVisibleTo(editor));
    EXPECT_EQ(editor->nameField()->placeholderText(), QStringLiteral("All · 3 Items · ↑ · Join"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_TRUE(editor->validationLabel()->isHidden());
    grabView(editor, QStringLiteral("quick-paste-editor-add"));

    // Custom count: out-of-range text is fixed when the field reports its edit.
    editor->fixedCountPopup()->setCurrentIndex(editor->fixedCountPopup()->findData(QStringLiteral("custom")));
    editor->fixedCountChanged();
    EXPECT_FALSE(editor->customFixedCountFieldStack()->isHidden());
    EXPECT_EQ(editor->customFixedCountField()->text(), QStringLiteral("3"));
    for (const auto& [typed, shown] : {std::pair{"60000", "50000"}, std::pair{"0", "1"}, std::pair{"abc", "3"}}) {
        editor->customFixedCountField()->setText(QString::fromLatin1(typed));
        editor->customFixedCountFieldChanged();
        EXPECT_EQ(editor->customFixedCountField()->text(), QString::fromLatin1(shown));
    }
    // Save pressed before an out-of-range edit was reported: beep, message, still open.
    int beeps = 0;
    editor->beep = [&] { ++beeps; };
    editor->customFixedCountField()->setText(QStringLiteral("70000"));
    editor->saveTapped();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(editor->validationLabel()->text(), QStringLiteral("Custom count must be between 1 and 50000."));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_TRUE(updates.isEmpty());

    // Single item with the tag source and no tags: the tag message, Save disabled.
    editor->customFixedCountField()->setText(QStringLiteral("25"));
    editor->kindSegmentedControl()->setSelectedSegment(1);
    editor->sourceFilterPopup()->setCurrentIndex(editor->sourceFilterPopup()->findData(QStringLiteral("tag")));
    EXPECT_TRUE(editor->combinedOptionsStack()->isHidden());
    EXPECT_FALSE(editor->singleItemOptionsStack()->isHidden());
    EXPECT_FALSE(editor->tagPopup()->isEnabled());
    EXPECT_EQ(editor->tagPopup()->currentText(), QStringLiteral("No Tags"));
    EXPECT_EQ(editor->validationLabel()->text(), QStringLiteral("Choose a tag for the Tag source range."));
    grabView(editor, QStringLiteral("quick-paste-editor-invalid"));

    editor->sourceFilterPopup()->setCurrentIndex(0);
    editor->nameField()->setText(QStringLiteral("  Greeting "));
    editor->saveTapped();
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0][0].name, QStringLiteral("Greeting"));
    EXPECT_EQ(updates[0][0].kind, ClipboardPasteActionKind::singleItem);
}

TEST_F(QuickPasteListFixture, EditorOfAStoredAction)
{
    ClipboardHistoryTag work;
    work.id = QStringLiteral("TAG-1");
    work.name = QStringLiteral("Work");
    tags = {{work, 2}};
    Action stored = viewAction("S", 1);
    stored.fixedCount = 25;
    stored.itemPosition = ClipboardPasteActionItemPosition::fourth;
    stored.sourceFilter = ClipboardPasteActionSourceFilter::tag;
    stored.sourceTagID = QStringLiteral("GONE");
    auto list = make({stored});
    bool deleted = false;
    ClipboardPasteActionEditorViewController editor(
        stored, {stored}, {}, [&] { deleted = true; }, tags);
    EXPECT_EQ(editor.titleLabel()->text(), QStringLiteral("Edit Quick Paste Action"));
    EXPECT_EQ(editor.fixedCountPopup()->currentData().toString(), QStringLiteral("custom"));
    EXPECT_EQ(editor.customFixedCountField()->text(), QStringLiteral("25"));
    EXPECT_FALSE(editor.customFixedCountFieldStack()->isHidden());
    EXPECT_EQ(editor.customItemIndexField()->text(), QStringLiteral("4"));
    EXPECT_EQ(editor.tagPopup()->currentData().toString(), QStringLiteral("TAG-1"));  // its tag is gone
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    grabView(&editor, QStringLiteral("quick-paste-editor-edit"));
    editor.deleteTapped();
    EXPECT_TRUE(deleted);
}
