#include "toolbar/MenuItemView.h"
#include "toolbar/ToolbarInnerGlowView.h"
#include "toolbar/ToolbarProgressPlaceholders.h"
#include "toolbar/ToolbarRootView.h"
#include "toolbar/ToolbarStableBackgroundView.h"
#include "toolbar/ToolbarViewController.h"
#include "toolbar/TooltipManager.h"
#include "ui/TooltipWindow.h"
#include "ToolbarTestSupport.h"

#include "actions/model/BuiltInActionCloneConfig.h"
#include "plugins/model/Plugin.h"
#include "settings/PreferencesKeys.h"
#include "ui/Appearance.h"
#include "TestOutput.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QImage>
#include <QLayout>
#include <QEnterEvent>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

QStringList childNames(const QWidget* parent, const QString& prefix)
{
    QStringList names;
    for (const QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->objectName().startsWith(prefix)) names << w->objectName();
    return names;
}

class ToolbarViewTest : public ::testing::Test {
protected:
    ToolbarSettingsScope settings;
};

TEST_F(ToolbarViewTest, WrapsRowsAndColumnsWithTheirIdentifiers)
{
    ToolbarViewController vc;
    vc.currentActions = toolbarTestActions(30);
    vc.layoutOrientationOverride = ToolbarOrientation::horizontal;
    vc.maxToolbarWidth = std::nullopt;
    vc.rebuildItemStack();
    EXPECT_EQ(childNames(vc.stackView(), "toolbar.stack.row."), QStringList{"toolbar.stack.row.0"});
    ASSERT_EQ(vc.itemViews().size(), 30);
    EXPECT_EQ(vc.itemViews()[3]->objectName(), "toolbar.item.test.action.3");

    // A narrow screen: rows wrap, numbered from 0, every item kept in order.
    vc.maxToolbarWidth = 400;
    vc.rebuildItemStack();
    const QStringList rows = childNames(vc.stackView(), "toolbar.stack.row.");
    ASSERT_GT(rows.size(), 2);
    EXPECT_EQ(rows[2], "toolbar.stack.row.2");
    EXPECT_EQ(vc.itemViews().size(), 30);
    for (const QWidget* row : vc.stackView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!row->objectName().startsWith("toolbar.stack.row.")) continue;
        EXPECT_LE(row->layout()->sizeHint().width(), 400 - 14) << row->objectName().toStdString();
    }

    vc.layoutOrientationOverride = ToolbarOrientation::vertical;
    vc.maxToolbarHeight = 200;  // 186 points of room: six 28-point items one point apart
    vc.rebuildItemStack();
    EXPECT_EQ(childNames(vc.stackView(), "toolbar.stack.column.").size(), 5);
    EXPECT_EQ(vc.itemViews().size(), 30);
}

TEST_F(ToolbarViewTest, EmptyVerticalToolbarKeepsItsMinimumWidth)
{
    ToolbarViewController vc;
    vc.layoutOrientationOverride = ToolbarOrientation::vertical;
    vc.rebuildItemStack();
    EXPECT_TRUE(vc.itemViews().isEmpty());
    EXPECT_TRUE(childNames(vc.stackView(), "toolbar.stack.").isEmpty());
    EXPECT_EQ(vc.minimumWidth(), 56);  // standard insets 12 + 12 + 18, plus the wrap margin
}

TEST_F(ToolbarViewTest, ItemWidthFollowsWhatItShows)
{
    const auto action = toolbarTestActions(1).first();
    const MenuItemView iconOnly(action, true, false, false, ToolbarOrientation::horizontal, false, false);
    EXPECT_EQ(iconOnly.preferredItemWidth(), 40);  // 12 + 16 + 12
    settings.set(PreferencesKey::toolbarSizeMode, "compact");
    const MenuItemView compactIcon(action, true, false, false, ToolbarOrientation::horizontal, false, false);
    EXPECT_EQ(compactIcon.preferredItemWidth(), 32);  // 8 + 16 + 8
    const MenuItemView titled(action, true, true, false, ToolbarOrientation::horizontal, false, false);
    EXPECT_GT(titled.preferredItemWidth(), compactIcon.preferredItemWidth() + 6);
    // A recorded shortcut adds its hint plus 24 only when hints are shown.
    const MenuItemView noHint(action, true, true, true, ToolbarOrientation::vertical, false, false);
    EXPECT_EQ(noHint.shortcutText(), QString());
    EXPECT_EQ(noHint.preferredItemWidth(), titled.preferredItemWidth());
    EXPECT_EQ(MenuItemView::measureColumnWidth({}, true, true, false, ToolbarOrientation::vertical), 24);

    // Measuring without building gives the built items' widths, hints included.
    const QList<QuivyxActionPtr> actions = toolbarTestActions(8);
    settings.set(PreferencesKey::extensionShortcuts, QVariant());
    PreferencesManager::shared().setExtensionShortcut(ShortcutRecord(40, ShortcutRecord::commandFlag),
                                                      actions[2]->identifier());
    for (const bool showIcon : {true, false}) {
        const QList<double> measured = MenuItemView::measureItemWidths(actions, showIcon, true, true);
        ASSERT_EQ(measured.size(), actions.size());
        for (int i = 0; i < actions.size(); ++i) {
            const MenuItemView built(actions[i], showIcon, true, true, ToolbarOrientation::vertical, false, false);
            EXPECT_EQ(measured[i], built.preferredItemWidth()) << i;
        }
    }
    const MenuItemView hinted(actions[2], true, true, true, ToolbarOrientation::vertical, false, false);
    EXPECT_FALSE(hinted.shortcutText().isEmpty());
    EXPECT_GT(MenuItemView::measureItemWidths({actions[2]}, true, true, true)[0],
              MenuItemView::measureItemWidths({actions[2]}, true, true, false)[0] + 24);
}

TEST_F(ToolbarViewTest, DraggedFilesHighlightOnlyItemsThatTakeThemUntilTheDragLeaves)
{
    const auto action = toolbarTestActions(1).first();
    MenuItemView takesFiles(action, true, true, false, ToolbarOrientation::horizontal, false, true);
    MenuItemView textOnly(action, true, true, false, ToolbarOrientation::horizontal, false, false);
    QMimeData files, text;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl("https://example.org/b.jpg")});
    text.setText("just words");
    struct Case {
        MenuItemView* item;
        const QMimeData* data;
        bool accepted;
    } cases[] = {{&takesFiles, &files, true}, {&takesFiles, &text, false}, {&textOnly, &files, false}};
    for (const Case& c : cases) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, c.data, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(c.item, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.item->acceptsFileDrops();
        EXPECT_EQ(c.item->isHighlighted(), c.accepted);
        if (c.accepted) EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(c.item, &leave);
        EXPECT_FALSE(c.item->isHighlighted());
    }
}

TEST_F(ToolbarViewTest, ClickOpensTheProgressCardOfTheTaskKindFirst)
{
    QList<std::pair<CompressionTaskKind, QString>> opened;
    QStringList order;
    ToolbarProgressPlaceholders::setHandler([&](CompressionTaskKind kind, const QString& id, const QUuid&) {
        opened.append({kind, id});
        order << "card";
    });
    // A clone of video compression opens the video card, like the action it copies.
    BuiltInActionCloneConfig clone;
    clone.id = "com.Quivyx.actions.clone.small-video";
    clone.sourceActionIdentifier = "com.Quivyx.actions.compress_video";
    const QList<BuiltInActionCloneConfig> clones{clone};
    CloneRegistry::setLookup([clones](const QString& id) { return BuiltInActionCloneConfig::find(id, clones); });
    ToolbarViewController vc;
    std::optional<QUuid> clickedInteraction;
    vc.onActionClick = [&](const QString&, const std::optional<QUuid>& interaction) {
        clickedInteraction = interaction;
        order << "click";
    };
    vc.handleItemClick("com.Quivyx.actions.compress_video");
    vc.handleItemClick("com.Quivyx.actions.convert_image_format");
    vc.handleItemClick("test.action.0");
    FileDragResourcePayload payload;
    payload.localFileURLs = {QUrl::fromLocalFile("/tmp/clip.mov")};
    vc.handleItemFileDrop("com.Quivyx.actions.clone.small-video", payload, std::nullopt);
    ToolbarProgressPlaceholders::setHandler({});
    CloneRegistry::setLookup({});
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].first, CompressionTaskKind::video);
    EXPECT_EQ(opened[1].first, CompressionTaskKind::image);
    EXPECT_EQ(opened[2], std::make_pair(CompressionTaskKind::video, QString("com.Quivyx.actions.clone.small-video")));
    EXPECT_EQ(order, (QStringList{"card", "click", "card", "click", "click", "card"}));
    EXPECT_TRUE(clickedInteraction && !clickedInteraction->isNull());
}

TEST_F(ToolbarViewTest, FileDropsReachOnlyItemsThatTakeFiles)
{
    ToolbarViewController vc;
    int drops = 0;
    vc.onFileDragActionDrop = [&](const QString&, const FileDragResourcePayload&, const std::optional<QPointF>&,
                                  const std::optional<QUuid>&) { ++drops; };
    // An empty payload is ignored.
    vc.handleItemFileDrop("test.action.0", FileDragResourcePayload{}, std::nullopt);
    EXPECT_EQ(drops, 0);
    FileDragResourcePayload payload;
    payload.localFileURLs = {QUrl::fromLocalFile("/tmp/a.png")};
    vc.handleItemFileDrop("test.action.0", payload, QPointF(5, 5));
    EXPECT_EQ(drops, 1);

    // Test actions take no files: a point over an item is no drop target.
    vc.currentActions = toolbarTestActions(2);
    vc.acceptsFileDragDrops = true;
    vc.rebuildItemStack();
    vc.resizeWindowToFit();
    const QPoint over = vc.itemViews()[0]->mapTo(vc.view(), QPoint(4, 4));
    EXPECT_FALSE(vc.isFileDropTarget(over));
    EXPECT_FALSE(vc.deliverFileDrop(payload, std::nullopt, over));

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/b.txt"), QUrl("https://example.org/c.png")});
    const FileDragResourcePayload read = MenuItemView::payloadFromMimeData(&mime);
    EXPECT_EQ(read.localFileURLs, QList<QUrl>{QUrl::fromLocalFile("/tmp/b.txt")});
    EXPECT_EQ(read.remoteResourceURLs, QList<QUrl>{QUrl("https://example.org/c.png")});
}

TEST_F(ToolbarViewTest, HoverShowsTheTooltipWindowOnlyForIconOnlyItems)
{
    QWidget window;
    window.setGeometry(200, 200, 300, 100);
    auto* iconOnly = new MenuItemView(toolbarTestActions(1).first(), true, false, false, ToolbarOrientation::horizontal,
                                      true, false, &window);
    auto* titled = new MenuItemView(toolbarTestActions(2).last(), true, true, false, ToolbarOrientation::horizontal,
                                    true, false, &window);
    titled->move(0, 40);
    window.show();
    TooltipManager::shared().orderOut();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(titled, &enter);
    EXPECT_TRUE(titled->isHighlighted());
    EXPECT_FALSE(TooltipManager::shared().tooltipWindow() && TooltipManager::shared().tooltipWindow()->isVisible());
    QApplication::sendEvent(iconOnly, &enter);
    ASSERT_TRUE(TooltipManager::shared().tooltipWindow());
    EXPECT_TRUE(TooltipManager::shared().tooltipWindow()->isVisible());
    EXPECT_EQ(TooltipManager::shared().tooltipWindow()->text(), "Copy");
    EXPECT_TRUE(TooltipManager::shared().tooltipWindow()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(iconOnly, &leave);
    EXPECT_FALSE(iconOnly->isHighlighted());
    EXPECT_FALSE(TooltipManager::shared().tooltipWindow()->isVisible());
}

TEST_F(ToolbarViewTest, BackgroundLayersLetTheMouseThroughAndClampTheirRadius)
{
    ToolbarStableBackgroundView stable;
    stable.resize(100, 20);
    stable.cornerRadius = 40;
    EXPECT_EQ(stable.effectiveRadius(), 10);
    EXPECT_TRUE(stable.testAttribute(Qt::WA_TransparentForMouseEvents));
    ToolbarInnerGlowView glow;
    EXPECT_TRUE(glow.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_DOUBLE_EQ(ToolbarInnerGlowView::bandHeight(20), 0.42 * 18.5);
    EXPECT_EQ(ToolbarInnerGlowView::bandHeight(200), 18);

    // Pill style with no size mode: toolbar radius 14, the glow's 13.25.
    settings.set(PreferencesKey::toolbarCornerStyle,
                 QByteArray(ToolbarCornerStyle::makePreset(ToolbarCornerStyle::Preset::pill).toJson().dump().c_str()));
    ToolbarViewController vc;
    EXPECT_EQ(vc.toolbarCornerRadius(), 14);
    EXPECT_EQ(vc.innerGlowView()->cornerRadius, 13.25);
}

// Renders toolbars of 1, 5 and 30 items in both orientations, three sizes, light and dark, for
// looking at; checks each grab has the size the layout asked for.
TEST_F(ToolbarViewTest, GrabsToolbarsForLooking)
{
    const QString out = testEnvironmentPath("QUIVYX_TOOLBAR_GRABS");
    QDir().mkpath(out);
    for (const char* mode : {"compact", "standard", "comfortable"}) {
        settings.set(PreferencesKey::toolbarSizeMode, mode);
        for (bool dark : {false, true}) {
            AppearanceManager::setApplicationAppearance(dark ? Appearance::darkAqua() : Appearance::aqua());
            for (ToolbarOrientation orientation : {ToolbarOrientation::horizontal, ToolbarOrientation::vertical}) {
                for (int count : {1, 5, 30}) {
                    ToolbarViewController vc;
                    vc.currentActions = toolbarTestActions(count);
                    vc.layoutOrientationOverride = orientation;
                    vc.maxToolbarWidth = 900;
                    vc.maxToolbarHeight = 500;
                    vc.applyStackOrientation();
                    vc.applyBackgroundStyle();
                    vc.rebuildItemStack();
                    vc.resizeWindowToFit();
                    const QSize fit = vc.fittingSize();
                    if (count == 5) vc.itemViews()[1]->setHighlighted(true), vc.itemViews()[1]->refreshVisualState();
                    const QImage image = vc.view()->grab().toImage();
                    EXPECT_EQ(image.size() / image.devicePixelRatio(), fit);
                    EXPECT_LE(fit.width(), 900);
                    EXPECT_LE(fit.height(), 500);
                    image.save(
                        QStringLiteral("%1/toolbar-%2-%3-%4-%5.png")
                            .arg(out, mode, orientation == ToolbarOrientation::horizontal ? "horizontal" : "vertical")
                            .arg(count)
                            .arg(dark ? "dark" : "light"));
                }
            }
        }
    }
    AppearanceManager::setApplicationAppearance(std::nullopt);
}

}  // namespace

namespace {
// A plug-in's action as the toolbar sees it.
class ScaledPluginAction : public QuivyxAction {
public:
    explicit ScaledPluginAction(std::shared_ptr<const Plugin> owner) : m_owner(std::move(owner)) {}
    QString identifier() const override { return QStringLiteral("scaled.Go"); }
    QString title() const override { return QStringLiteral("Go"); }
    std::optional<QString> iconName() const override { return m_owner->manifest.icon; }
    std::shared_ptr<const Plugin> plugin() const override { return m_owner; }
    QString actionDescription() const override { return {}; }
    QCoro::Task<void> perform(ActionContext) override { co_return; }
    QCoro::Task<ActionAvailability> isAvailable(ActionContext) override { co_return ActionAvailability{true, false}; }

private:
    std::shared_ptr<const Plugin> m_owner;
};
}  // namespace

TEST_F(ToolbarViewTest, PluginIconsUseTheManifestScale)
{
    auto plugin = std::make_shared<Plugin>();
    plugin->manifest.identifier = QStringLiteral("scaled");
    plugin->manifest.icon = QStringLiteral("star");
    plugin->manifest.iconScale = 1.5;
    const MenuItemView item(std::make_shared<ScaledPluginAction>(plugin), true, false, false,
                            ToolbarOrientation::horizontal, false, false);
    EXPECT_EQ(item.iconScale(), 1.5);
}

// Renders each kind of item (symbol, text and emoji icons, title only, a shortcut hint, the
// highlight) in both orientations, light and dark, for looking at.
TEST_F(ToolbarViewTest, GrabsItemKindsForLooking)
{
    const QString out = testEnvironmentPath("QUIVYX_TOOLBAR_GRABS");
    QDir().mkpath(out);
    QList<QuivyxActionPtr> actions = toolbarTestActions(3);
    for (const char* icon : {"text:Ab", "text:\xF0\x9F\x98\x80"}) {
        auto plugin = std::make_shared<Plugin>();
        plugin->manifest.identifier = QStringLiteral("grab.%1").arg(actions.size());
        plugin->manifest.icon = QString::fromUtf8(icon);
        actions.append(std::make_shared<ScaledPluginAction>(plugin));
    }
    settings.set(PreferencesKey::extensionShortcuts, QVariant());
    PreferencesManager::shared().setExtensionShortcut(ShortcutRecord(40, ShortcutRecord::commandFlag),
                                                      actions[1]->identifier());
    for (bool dark : {false, true}) {
        AppearanceManager::setApplicationAppearance(dark ? Appearance::darkAqua() : Appearance::aqua());
        for (ToolbarOrientation orientation : {ToolbarOrientation::horizontal, ToolbarOrientation::vertical}) {
            for (bool showIcon : {true, false}) {
                ToolbarViewController vc;
                vc.currentActions = actions;
                vc.layoutOrientationOverride = orientation;
                vc.itemDisplayOptionsOverride = ToolbarItemDisplayOptions{showIcon, true, true};
                vc.maxToolbarWidth = 900;
                vc.maxToolbarHeight = 500;
                vc.applyStackOrientation();
                vc.applyBackgroundStyle();
                vc.rebuildItemStack();
                vc.resizeWindowToFit();
                vc.itemViews()[2]->setHighlighted(true);
                vc.itemViews()[2]->refreshVisualState();
                const QImage image = vc.view()->grab().toImage();
                EXPECT_EQ(image.size() / image.devicePixelRatio(), vc.fittingSize());
                image.save(QStringLiteral("%1/items-%2-%3-%4.png")
                               .arg(out, orientation == ToolbarOrientation::horizontal ? "horizontal" : "vertical",
                                    showIcon ? "icons" : "titles", dark ? "dark" : "light"));
            }
        }
    }
    AppearanceManager::setApplicationAppearance(std::nullopt);
}

// An item is one accessible button named by its title, described by its tooltip, that clicks when
// pressed; its icon and texts add no interfaces of their own.
TEST_F(ToolbarViewTest, ItemIsOneAccessibleButtonThatClicksWhenPressed)
{
    MenuItemView item(toolbarTestActions(2).last(), true, true, false, ToolbarOrientation::horizontal, false, false);
    int clicks = 0;
    item.onClick = [&clicks] { ++clicks; };
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&item);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Search");
    EXPECT_EQ(accessible->text(QAccessible::Description), "Search");
    EXPECT_EQ(accessible->childCount(), 0);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(clicks, 1);
}
