#include "ColorText.h"
#include "foundation/Scheduler.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakeWindowManager.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/AdvancedTextView.h"
#include "ui/CustomSegmentedControl.h"
#include "ui/DraggableMenuSwitchRowView.h"
#include "ui/EditableSecureTextField.h"
#include "ui/FloatingGlassPanel.h"
#include "ui/GlassPaddedButton.h"
#include "ui/KitWindows.h"
#include "ui/LoadingIndicatorController.h"
#include "ui/PreferenceCenteredTextFieldCell.h"
#include "ui/PreferenceGlassActionButton.h"
#include "ui/PreferenceHeaderDescriptionView.h"
#include "ui/PreferenceHeaderHintButton.h"
#include "ui/PreferenceScrollHoverCoordinator.h"
#include "ui/PreferenceSettingRowGroupView.h"
#include "ui/PreferenceSheetButton.h"
#include "ui/PreferenceSheetRootView.h"
#include "ui/PreferenceStyling.h"
#include "ui/SettingRowView.h"
#include "ui/SymbolImages.h"
#include "ui/TooltipWindow.h"
#include "ui/UiSettings.h"
#include "ui/UnifiedListRowView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Sends a press and release through the application, as a user's click arrives.
void click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(w, button, Qt::NoModifier, at);
    QTest::mouseRelease(w, button, Qt::NoModifier, at);
}
}  // namespace

TEST(UiGlass, FlagsHideTheBackgroundPartsAndTheShadow)
{
    AdaptiveGlassConfiguration c;
    c.kind = AdaptiveGlassSurfaceKind::dock;
    c.cornerRadius = 24;
    c.tintColor = SystemColors::white(0.2);
    c.fallbackTintOpacity = 0.5;
    AdaptiveGlassEffectView glass(c);
    glass.resize(200, 60);
    glass.show();
    EXPECT_TRUE(glass.fallbackVisualEffectView()->isHidden());  // Reduce Transparency: no material
    EXPECT_FALSE(glass.fallbackTintView()->isHidden());
    EXPECT_FALSE(glass.outlineView()->isHidden());
    EXPECT_GT(glass.layer().shadowOpacity, 0.f);
    EXPECT_EQ(glass.layer().shadowRadius, 24);
    EXPECT_EQ(rgba(glass.fallbackTintView()->layer().backgroundColor), rgba(SystemColors::white(0.5)));
    c.shadowOpacityOverride = 0.f;
    glass.setConfiguration(c);
    EXPECT_EQ(glass.layer().shadowOpacity, 0.f);
    EXPECT_EQ(glass.layer().shadowRadius, 24);
    glass.setGlassBackgroundHidden(true);
    EXPECT_TRUE(glass.fallbackTintView()->isHidden());
    EXPECT_TRUE(glass.outlineView()->isHidden());
    EXPECT_TRUE(glass.surfaceEdgeHighlightView()->isHidden());
    EXPECT_FALSE(glass.contentHostView()->isHidden());
    // The highlight line shows only without the material and with the highlight enabled.
    glass.setGlassBackgroundHidden(false);
    glass.setFallbackVisualEffectEnabled(false);
    glass.setFallbackHighlightEnabled(true);
    EXPECT_FALSE(glass.fallbackHighlightView()->isHidden());
    // Menu surfaces have no outline or edge highlight; the overlays never take the mouse.
    AdaptiveGlassConfiguration menu;
    menu.kind = AdaptiveGlassSurfaceKind::menu;
    AdaptiveGlassEffectView m(menu);
    EXPECT_TRUE(m.outlineView()->isHidden());
    EXPECT_TRUE(m.outlineView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    AdaptiveGlassEffectView empty(menu);
    empty.resize(0, 0);
    empty.applyConfiguration();
    EXPECT_FALSE(empty.hasShadowPath());
}

TEST(UiTooltip, SizesItselfToItsText)
{
    TooltipWindow tip;
    tip.setText(QString());
    EXPECT_EQ(tip.width(), 28);  // a space is narrower than the 12 pt minimum
    const QFontMetricsF fm(tip.label()->font());
    EXPECT_EQ(tip.height(), int(std::ceil(fm.ascent() + fm.descent() + fm.leading())) + 8);
    tip.setText(QString(200, QLatin1Char('W')));
    EXPECT_EQ(tip.width(), 536);
    EXPECT_GT(tip.height(), 2 * fm.height());
    tip.setText(QStringLiteral("a\n\nbbbb"));
    EXPECT_EQ(tip.width(),
              int(std::ceil(std::max(12.0, std::ceil(fm.horizontalAdvance(QStringLiteral("bbbb")))))) + 16);
    EXPECT_TRUE(tip.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(UiLoadingIndicator, CloseButtonCancelsOnce)
{
    LoadingIndicatorController loading;
    int cancelled = 0;
    loading.show([&] { ++cancelled; }, QPointF(100, 100));
    EXPECT_EQ(loading.cancelButton()->toolTip(), QStringLiteral("Cancel"));
    EXPECT_DOUBLE_EQ(loading.cancelButton()->alphaValue(), 0.88);
    EXPECT_EQ(loading.window()->pos(), QPoint(110, QGuiApplication::primaryScreen()->geometry().height() - 110 - 44));
    EXPECT_EQ(loading.glassView()->configuration().shadowOpacityOverride, 0.f);
    EXPECT_EQ(loading.glassView()->configuration().fallbackTintOpacity, 1.0);  // Reduce Transparency
    loading.cancelButton()->click();
    loading.cancelButton()->click();
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(loading.window()->isVisible());
    loading.show(nullptr, QPointF(0, 0));
    EXPECT_EQ(loading.cancelButton()->toolTip(), QStringLiteral("Close"));
    EXPECT_DOUBLE_EQ(loading.cancelButton()->alphaValue(), 0.70);
    loading.hide();
}

TEST(UiWindows, TheWindowManagerDecidesTranslucencyAndKeepsPanelsOnEveryDesktop)
{
    FakePlatform platform;
    platform.install();
    AppearanceManager::setReduceTransparencyOverride(std::nullopt);
    struct Restore {
        ~Restore() { AppearanceManager::setReduceTransparencyOverride(true); }
    } restore;
    ASSERT_FALSE(UiSettings::reduceTransparencySetting());
    EXPECT_TRUE(AppearanceManager::reduceTransparency());  // no compositor: opaque surfaces
    platform.windowManager().setCompositorRunning(true);
    EXPECT_FALSE(AppearanceManager::reduceTransparency());

    LoadingIndicatorController loading;
    loading.show(nullptr, QPointF(0, 0));
    EXPECT_EQ(platform.windowManager().allDesktopWindows(), QList<quint32>{quint32(loading.window()->winId())});
    loading.hide();
}

TEST(UiWindows, ActivationAsksTheWindowManagerWithTheUsersTimeOnceTheWindowIsShown)
{
    FakePlatform platform;
    platform.install();
    FakeWindowManager& wm = platform.windowManager();
    QWidget first, second;
    first.resize(100, 60);
    second.resize(100, 60);

    // Asked before it is shown: the request waits for the window to be on screen, and carries
    // the time of the user's latest key press (moves do not count).
    platform.inputMonitor().keyDown(0);
    const quint32 pressTime = platform.inputMonitor().lastUserEventServerTime();
    ASSERT_NE(pressTime, 0u);
    platform.inputMonitor().advanceTime(1);
    platform.inputMonitor().emitEvent({InputEventType::mouseMoved, QPointF(5, 5)});
    KitWindows::activate(&first);
    EXPECT_TRUE(wm.activations().isEmpty());
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    QCoreApplication::processEvents();
    using Request = std::pair<quint32, quint32>;
    EXPECT_EQ(wm.activations(), QList<Request>{Request(quint32(first.winId()), pressTime)});

    // A shown window is asked for at once; a caller's own time (a hot key's) wins.
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    KitWindows::activate(&second, 4242);
    EXPECT_EQ(wm.activations().last(), Request(quint32(second.winId()), 4242u));
    EXPECT_EQ(wm.activations().size(), 2);

    // No window manager to ask: the window takes focus itself.
    wm.setTakesActivationRequests(false);
    KitWindows::activate(&first);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&first));
    EXPECT_EQ(wm.activations().size(), 2);
}

TEST(UiTextFields, EditingMenuAndSecureField)
{
    EditableTextField field;
    field.setText(QStringLiteral("hello"));
    std::unique_ptr<QMenu> m1(field.menuForEvent(nullptr)), m2(field.menuForEvent(nullptr));
    EXPECT_NE(m1.get(), m2.get());
    QStringList titles;
    for (QAction* a : m1->actions()) titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Cut"),
                                   QStringLiteral("-"), QStringLiteral("Select All")}));
    EditableSecureTextField secret;
    secret.setText(QStringLiteral("p4ss"));
    std::unique_ptr<QMenu> m3(secret.menuForEvent(nullptr));
    EXPECT_FALSE(m3->actions()[0]->isEnabled());  // no Copy of a password
    EXPECT_FALSE(m3->actions()[2]->isEnabled());  // nor Cut
    EXPECT_TRUE(m3->actions()[1]->isEnabled());
}

TEST(UiTextFields, AdvancedTextViewTabAndPaste)
{
    AdvancedTextView view;
    view.setPlainText(QStringLiteral("abc def"));
    QTextCursor c = view.textCursor();
    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor);
    view.setTextCursor(c);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("abc \tdef"));
    EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("def"));
    view.undo();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("abc def"));
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>bold</b>"));
    rich->setText(QStringLiteral("bold"));
    QApplication::clipboard()->setMimeData(rich);
    view.selectAll();
    view.pasteAsPlainText();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("bold"));
    auto* image = new QMimeData;
    image->setImageData(QImage(2, 2, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(image);
    view.pasteAsPlainText();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("bold"));
}

TEST(UiButtons, SizesFollowTheirRules)
{
    PreferenceSheetButton ok(QStringLiteral("OK"), PreferenceSheetButton::Style::primary);
    EXPECT_EQ(ok.sizeHint(), QSize(86, 30));
    PreferenceSheetButton longer(QStringLiteral("Save and Install Everything Now"),
                                 PreferenceSheetButton::Style::secondary);
    EXPECT_EQ(longer.sizeHint().width(), longer.baseIntrinsicSize().width() + 28);
    EXPECT_TRUE(longer.glassBackgroundView()->glassBackgroundHidden());

    GlassPaddedButton empty;
    EXPECT_EQ(empty.intrinsicContentSize(),
              QSize(GlassPaddedButton::noIntrinsicMetric, GlassPaddedButton::noIntrinsicMetric));
    GlassPaddedButton padded;
    padded.setText(QStringLiteral("Go"));
    padded.setMinimumWidthValue(86);
    EXPECT_EQ(padded.intrinsicContentSize().width(), std::max(86, padded.baseSize().width() + 26));
    EXPECT_EQ(padded.intrinsicContentSize().height(), 30);

    PreferenceHeaderHintButton imageOnly(QString(), QStringLiteral("info.circle"));
    EXPECT_EQ(imageOnly.sizeHint(), QSize(11 + 18, 24));
    PreferenceHeaderHintButton titled(QStringLiteral("Hint"), QStringLiteral("no.such.symbol"));
    EXPECT_EQ(titled.sizeHint().width(), int(std::ceil(titled.titleWidth() + 18)));

    PreferenceGlassActionButton action(PreferenceGlassActionButton::Role::primary);
    action.setTitle(QStringLiteral("A"));
    const int narrow = action.sizeHint().width();
    action.setTitle(QStringLiteral("A much longer title"));
    EXPECT_GT(action.sizeHint().width(), narrow);
    EXPECT_EQ(action.sizeHint().height(), 32);
    EXPECT_EQ(action.font().weight(), QFont::DemiBold);
    PreferenceGlassActionButton archived;
    EXPECT_EQ(archived.role(), PreferenceGlassActionButton::Role::secondary);
}

TEST(UiButtons, DisabledActionButtonKeepsBorderWithMutedFill)
{
    AppearanceManager::setApplicationAppearance(Appearance::darkAqua());
    PreferenceGlassActionButton b(PreferenceGlassActionButton::Role::primary);
    b.setTitle(QStringLiteral("Install"));
    b.setEnabled(false);
    EXPECT_EQ(rgba(b.layer().backgroundColor), rgba(SystemColors::white(0.085)));
    EXPECT_EQ(rgba(b.layer().borderColor), rgba(SystemColors::withAlpha(AppearanceManager::accentColor(), 0.36)));
    EXPECT_EQ(rgba(b.titleColor()), rgba(SystemColors::white(0.52)));
    AppearanceManager::setApplicationAppearance(std::nullopt);
}

TEST(UiButtons, SheetButtonPressTracking)
{
    QWidget host;
    auto* b = new PreferenceSheetButton(QStringLiteral("Save"), PreferenceSheetButton::Style::secondary, &host);
    b->resize(100, 30);
    host.show();
    int clicks = 0;
    QObject::connect(b, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(rgba(b->layer().backgroundColor), rgba(b->currentChrome().backgroundColor));
    EXPECT_TRUE(b->isDown());
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(300, 10));  // released outside
    EXPECT_EQ(clicks, 0);
    click(b, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    b->setEnabled(false);
    click(b, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
}

TEST(UiSheets, PriorityHitTesting)
{
    PreferenceSheetRootView root(AdaptiveGlassConfiguration::content(12, Appearance::aqua()));
    root.resize(300, 200);
    auto* a = new QPushButton(root.contentView());
    a->setGeometry(10, 10, 100, 40);
    auto* b = new QPushButton(root.contentView());
    b->setGeometry(50, 20, 100, 40);
    root.show();
    QApplication::processEvents();
    // No priority views: plain hit testing.
    EXPECT_EQ(root.hitTest(QPoint(20, 15)), a);
    root.priorityHitTestViews = {b, a};
    EXPECT_EQ(root.hitTest(QPoint(60, 30)), a);  // later entries win
    a->hide();
    EXPECT_EQ(root.hitTest(QPoint(60, 30)), b);
    QWidget detached;
    root.priorityHitTestViews = {b, &detached};
    EXPECT_EQ(root.hitTest(QPoint(60, 30)), b);
}

TEST(UiSheets, RowGroupSeparators)
{
    PreferenceSettingRowGroupView group;
    group.addRow(new QLabel(QStringLiteral("one")), true);
    EXPECT_EQ(group.arrangedSubviews().size(), 1);  // no separator before the first row
    group.addRow(new QLabel(QStringLiteral("two")), true);
    group.addRow(new QLabel(QStringLiteral("three")), false);
    EXPECT_EQ(group.arrangedSubviews().size(), 4);
    EXPECT_EQ(group.rows().size(), 3);
    group.removeAllRows();
    EXPECT_TRUE(group.arrangedSubviews().isEmpty());
    group.addRow(new QLabel(QStringLiteral("again")), true);
    EXPECT_EQ(group.arrangedSubviews().size(), 1);
}

TEST(UiSheets, ScrollHoverCoordinatorOnTheVirtualClock)
{
    ScopedVirtualScheduler clock;
    QScrollArea area;
    auto* content = new QWidget;
    content->setMinimumSize(100, 2000);
    area.setWidget(content);
    area.resize(100, 100);
    area.show();
    QList<QString> calls;
    {
        PreferenceScrollHoverCoordinator coordinator(
            &area, [&](bool s) { calls << (s ? QStringLiteral("scrolling") : QStringLiteral("ended")); },
            [&] { calls << QStringLiteral("reset"); });
        area.verticalScrollBar()->setValue(10);
        clock.scheduler.advance(100ms);
        area.verticalScrollBar()->setValue(20);
        clock.scheduler.advance(100ms);
        EXPECT_EQ(calls, (QList<QString>{"scrolling", "reset", "scrolling", "reset"}));
        clock.scheduler.advance(60ms);
        EXPECT_EQ(calls.mid(4), (QList<QString>{"ended", "reset"}));
        area.verticalScrollBar()->setValue(30);
        calls.clear();
    }
    clock.scheduler.advance(1s);  // released: no late end
    EXPECT_TRUE(calls.isEmpty());
}

TEST(UiSheets, CenteredCellRects)
{
    using C = PreferenceCenteredTextFieldCell;
    EXPECT_EQ(C::centeredRect(QRectF(0, 0, 10, 30), QSizeF(5, 16)), QRectF(5, 7, 0, 16));
    EXPECT_EQ(C::centeredRect(QRectF(0, 0, 100, 10), QSizeF(50, 16)), QRectF(8, 0, 84, 10));  // taller text: no inset
    EXPECT_EQ(C::centeredRect(QRectF(0, 0, qInf(), 10), QSizeF(1, 1)), QRectF(0.5, 0, 0, 1));
    EXPECT_EQ(C::centeredRect(QRectF(2e6, 0, 10, 10), QSizeF(1, 1)), QRectF(0.5, 0, 0, 1));
    QLineEdit field;
    field.setText(QStringLiteral("x"));
    field.setPlaceholderText(QStringLiteral("p"));
    installPreferenceCenteredTextFieldCell(&field);
    installPreferenceCenteredTextFieldCell(&field);
    EXPECT_TRUE(C::isInstalled(&field));
    EXPECT_EQ(field.text(), QStringLiteral("x"));
    EXPECT_EQ(field.placeholderText(), QStringLiteral("p"));
}

TEST(UiStyling, NamedSizeConstraintsAreUpdatedNotAdded)
{
    using namespace PreferenceSizeConstraintIdentifiers;
    QLineEdit field;
    stylePreferenceGlassTextField(&field, 78.0, true, Appearance::aqua());
    stylePreferenceGlassTextField(&field, 62.0, true, Appearance::aqua());
    stylePreferenceGlassTextField(&field, std::nullopt, true, Appearance::darkAqua());
    EXPECT_EQ(preferenceSizeConstraints(&field).size(), 2);
    EXPECT_EQ(preferenceSizeConstraint(&field, textFieldWidth)->constant, 62);
    EXPECT_EQ(preferenceSizeConstraint(&field, textFieldHeight)->constant, 30);
    EXPECT_EQ(field.width(), 62);
    QComboBox popup;
    stylePreferenceGlassPopUpButton(&popup, 140.0, Appearance::aqua());
    removePreferenceSizeConstraint(&popup, popupWidth);
    removePreferenceSizeConstraint(&popup, popupHeight);
    EXPECT_TRUE(preferenceSizeConstraints(&popup).isEmpty());
    QPushButton action(QStringLiteral("Apply"));
    setPreferenceSizeConstraint(&action, actionMinWidth, PreferenceSizeConstraint::Anchor::width, 120,
                                PreferenceSizeConstraint::Relation::greaterOrEqual);
    stylePreferenceGlassActionButton(&action, true);
    stylePreferenceGlassActionButton(&action, true);
    EXPECT_EQ(preferenceSizeConstraints(&action).size(), 2);
    EXPECT_EQ(preferenceSizeConstraint(&action, actionMinWidth)->constant, 120);
    const std::unique_ptr<QLabel> caption(makePreferenceCaptionLabel(QStringLiteral("Authorized Folders")));
    EXPECT_EQ(caption->text(), QStringLiteral("AUTHORIZED FOLDERS"));
}

TEST(UiStyling, HeaderDescriptionHidesAnEmptyDetail)
{
    PreferenceHeaderDescriptionView view(QStringLiteral("Summary"), QStringLiteral("  \n "));
    EXPECT_TRUE(view.detailButton()->isHidden());
    EXPECT_EQ(view.sizeHint().width(), view.summaryLabel()->sizeHint().width());
    EXPECT_GE(view.sizeHint().height(), 18);
    PreferenceHeaderDescriptionView full(QStringLiteral("Summary"), QStringLiteral("Detail"));
    full.show();
    EXPECT_EQ(full.sizeHint().width(), full.summaryLabel()->sizeHint().width() + 24);
    full.togglePopover();
    EXPECT_TRUE(full.isPopoverShown());
    QPointer<PreferenceHeaderDescriptionPopoverView> first = full.popoverContent();
    full.togglePopover();
    EXPECT_FALSE(full.isPopoverShown());
    full.togglePopover();
    EXPECT_TRUE(first.isNull());  // each opening builds fresh content
    EXPECT_NE(full.popoverContent(), nullptr);
    full.togglePopover();
}

TEST(UiSegmentedControl, SizesAndActivation)
{
    CustomSegmentedControl none({}, CustomSegmentedControl::ControlStyle::option);
    EXPECT_EQ(none.intrinsicContentSize(), QSize(4, 28));
    EXPECT_TRUE(none.selectionIndicator()->isHidden());

    CustomSegmentedControl control(
        {QStringLiteral("A"), QStringLiteral("Medium title"), QStringLiteral("Longest title here")},
        CustomSegmentedControl::ControlStyle::option);
    control.setSegmentWidthMode(CustomSegmentedControl::SegmentWidthMode::equal);
    control.resize(control.sizeHint());
    control.show();
    QApplication::processEvents();
    const auto& segs = control.labelContainers();
    EXPECT_EQ(segs[0]->width(), segs[2]->width());
    EXPECT_GE(segs[0]->width(), 40);
    QList<int> calls;
    control.selectionChanged = [&](int i) { calls << i; };
    control.disabledSegments = {1};
    EXPECT_FALSE(control.activateSegment(1));
    EXPECT_FALSE(control.activateSegment(7));
    EXPECT_TRUE(control.activateSegment(0));  // already selected: told again
    EXPECT_EQ(calls, QList<int>{0});
    // Press on segment 0, release over segment 2: segment 2.
    const QPoint s0 = segs[0]->geometry().center() + QPoint(2, 2), s2 = segs[2]->geometry().center() + QPoint(2, 2);
    QTest::mousePress(&control, Qt::LeftButton, {}, s0);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, s2);
    EXPECT_EQ(control.selectedSegment(), 2);
    EXPECT_EQ(control.indicatorFrame().x(), segs[2]->x() + 2);
    control.setTitle(QStringLiteral("x"), -1);
    control.setTitle(QStringLiteral("Renamed"), 0);
    EXPECT_EQ(control.items()[0], QStringLiteral("Renamed"));
    control.setSegmentAccessibilityIdentifiers({QStringLiteral("first")});
    control.setSegmentAccessibilityIdentifiers({});
    EXPECT_EQ(segs[0]->objectName(), QStringLiteral("first"));
    EXPECT_EQ(control.height(), 28);
    CustomSegmentedControl tab({QStringLiteral("Image")}, CustomSegmentedControl::ControlStyle::tab);
    EXPECT_EQ(tab.height(), 32);
}

TEST(UiSettingRow, TitlesBadgesAndSecondaryText)
{
    auto* control = new QCheckBox;
    std::unique_ptr<SettingRowView> row(SettingRowView::initWithSymbol(
        QStringLiteral("[DEBUG] A [DEBUG] title"), QStringLiteral("  \n "), std::nullopt, QStringLiteral("globe"),
        SystemColors::color(SystemColors::Name::blue, Appearance::aqua()), control));
    EXPECT_EQ(row->titleLabel()->text(), QStringLiteral("A title"));
    EXPECT_TRUE(row->secondaryContainer()->isHidden());
    row->resize(400, 48);
    EXPECT_EQ(row->titleTrailingLimit(), 400 - 16 - control->sizeHint().width() - 16);
    std::unique_ptr<SettingRowView> badged(
        SettingRowView::initWithSymbol(QStringLiteral("T"), QStringLiteral("d"), QStringLiteral("Quivyx"),
                                       QStringLiteral("globe"), QColor(1, 2, 3), new QCheckBox));
    badged->resize(400, 48);
    EXPECT_EQ(badged->titleTrailingLimit(), 400 - 16 - badged->controlView()->sizeHint().width() - 70);
    EXPECT_EQ(badged->iconContainer()->gradientStart, QColor(1, 2, 3));  // any other colour: flat tile
    badged->setSecondaryTextMaxLines(-3);
    EXPECT_EQ(badged->secondaryTextMaximumNumberOfLines(), 0);
    EXPECT_TRUE(badged->descLabel()->wordWrap());
    badged->setSecondaryText(QStringLiteral("Left Swipe"), SettingRowView::SecondaryStyle::summaryPill);
    EXPECT_FALSE(badged->descLabel()->wordWrap());
    EXPECT_EQ(badged->secondaryContainer()->layer().cornerRadius, 999);
    badged->setSecondaryText(QStringLiteral("visible"), SettingRowView::SecondaryStyle::custom);
    EXPECT_TRUE(badged->secondaryContainer()->isHidden());
    std::unique_ptr<SettingRowView> image(SettingRowView::initWithImage(
        QStringLiteral("App"), QString(), std::nullopt, QImage(8, 8, QImage::Format_ARGB32),
        SystemColors::color(SystemColors::Name::pink, Appearance::aqua()), new QWidget));
    EXPECT_TRUE(image->iconContainer()->gradientHidden);
    EXPECT_EQ(image->iconContainer()->layer().shadowOpacity, 0.f);
}

TEST(UiSettingRow, ClickActionAndHitTesting)
{
    QWidget host;
    auto* control = new QWidget;
    control->setFixedSize(80, 24);
    auto* sw = new QCheckBox(control);
    sw->setGeometry(0, 0, 20, 20);
    auto* disabled = new QPushButton(control);
    disabled->setGeometry(40, 0, 20, 20);
    disabled->setEnabled(false);
    auto* row = SettingRowView::initWithSymbol(QStringLiteral("Row"), QStringLiteral("desc"), std::nullopt,
                                               QStringLiteral("globe"), QColor(10, 10, 10), control);
    row->setParent(&host);
    row->resize(400, 60);
    host.show();
    QApplication::processEvents();
    int runs = 0;
    row->setClickAction([&] { ++runs; });
    const QPoint onSwitch = control->mapTo(row, QPoint(5, 5)), onDisabled = control->mapTo(row, QPoint(45, 5));
    EXPECT_EQ(row->hitTest(onSwitch), sw);
    EXPECT_EQ(row->hitTest(onDisabled), row);
    EXPECT_EQ(row->hitTest(QPoint(30, 30)), row);
    EXPECT_EQ(row->hitTest(QPoint(500, 30)), nullptr);
    click(row, QPoint(100, 30));
    EXPECT_EQ(runs, 1);
    // Real dispatch: a disabled control hands the press to the row; the switch keeps its own.
    click(disabled, QPoint(5, 5));
    EXPECT_EQ(runs, 2);
    const bool before = sw->isChecked();
    click(sw, QPoint(5, 5));
    EXPECT_NE(sw->isChecked(), before);
    EXPECT_EQ(runs, 2);
    runs = 1;
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(100, 30));
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(900, 30));  // out before release
    EXPECT_EQ(runs, 1);
    auto* priority = new QWidget(row);
    priority->setGeometry(100, 0, 50, 60);
    priority->show();
    priority->setProperty("alphaValue", 0.01);
    row->priorityHitTestViews = {priority};
    EXPECT_EQ(row->hitTest(QPoint(120, 30)), row);
    priority->setProperty("alphaValue", 0.02);
    EXPECT_EQ(row->hitTest(QPoint(120, 30)), priority);
    row->setClickAction(nullptr);
    EXPECT_FALSE(row->hasClickAction());
}

TEST(UiSettingRow, HoverSuppressionAndLeaving)
{
    SettingRowView row;
    SettingRowView::isHoverSuppressed = true;
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&row, &enter);
    EXPECT_FALSE(row.isHovered());
    SettingRowView::isHoverSuppressed = false;
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovered());
    EXPECT_DOUBLE_EQ(row.iconContainer()->scale, 1.04);
    SettingRowView::isHoverSuppressed = true;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.isHovered());
    SettingRowView::isHoverSuppressed = false;
}

TEST(UiMenuRows, DragHandlePlacementAndClicks)
{
    DraggableMenuSwitchRowView row(QStringLiteral("globe"), QStringLiteral("Translate"), false);
    const auto arranged = row.stackView()->arrangedSubviews();
    ASSERT_EQ(arranged.size(), 5);
    EXPECT_EQ(arranged.last(), row.dragHandleButton());  // after the status dot
    // Stacks without a dot: index max(n − 2, 0).
    for (auto [n, expected] : {std::pair{4, 2}, {2, 0}, {1, 0}}) {
        QWidget plain;
        auto* stack = new MenuRowStackView(&plain);
        for (int i = 0; i < n; ++i) stack->insertArrangedSubview(new QLabel(QString::number(i)), i);
        auto* handle = new KitButton;
        DraggableMenuSwitchRowView::placeDragHandle(&plain, handle);
        EXPECT_EQ(stack->arrangedSubviews().indexOf(handle), expected) << n;
    }
    QWidget noStack;
    KitButton orphan;
    DraggableMenuSwitchRowView::placeDragHandle(&noStack, &orphan);
    EXPECT_EQ(orphan.parentWidget(), nullptr);

    row.resize(260, 30);
    row.show();
    QApplication::processEvents();
    QList<bool> states;
    row.onStateChanged = [&](bool on) { states << on; };
    int drags = 0;
    row.setOnDragStarted([&] { ++drags; });
    click(&row, QPoint(20, 15));
    EXPECT_EQ(states, QList<bool>{true});
    KitButton* handle = row.dragHandleButton();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(handle, QPoint(5, 15));
    QTest::mouseMove(handle, QPoint(5, 25));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, 25));
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(states.size(), 1);  // the handle never toggles
    AppearanceManager::setAppearance(&row, Appearance::darkAqua());
    EXPECT_EQ(rgba(handle->contentTintColor()), rgba(SystemColors::white(0.92)));
}

TEST(UiUnifiedRow, RequestsGoToTheOwner)
{
    UnifiedListRowView row;
    row.resize(320, 56);
    row.show();
    EXPECT_FALSE(row.statusIndicatorView()->isEnabled());
    EXPECT_TRUE(row.isItemEnabled);
    QList<bool> toggles;
    row.onToggle = [&](bool v) { toggles << v; };
    row.configureButton()->click();  // no closure: nothing happens
    click(row.toggleButton(), QPoint(10, 10));
    EXPECT_EQ(toggles, QList<bool>{false});
    EXPECT_TRUE(row.isItemEnabled);
    int deletes = 0;
    row.onDelete = [&] { ++deletes; };
    row.deleteButton()->click();
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(row.containerView()->configuration().kind, AdaptiveGlassSurfaceKind::listItem);
}

TEST(UiPanel, DragsAreOursAndEndsAreTold)
{
    FloatingGlassPanel::Options o;
    o.contentRect = QRect(100, 100, 200, 100);
    o.glassConfiguration = AdaptiveGlassConfiguration::content(16, Appearance::aqua());
    o.movableByWindowBackground = false;
    FloatingGlassPanel panel(o);
    auto* content = new QPushButton(QStringLiteral("content"));
    panel.setHostedContentView(content);
    panel.setHostedContentView(content);
    panel.show();
    QApplication::processEvents();
    int began = 0, ended = 0, clicks = 0;
    bool drag = false;
    panel.onUserInteractionBegan = [&] { ++began; };
    panel.shouldDragWindowForEvent = [&](QMouseEvent*) { return drag; };
    panel.onWindowDragEnded = [&] { ++ended; };
    QObject::connect(content, &QPushButton::clicked, [&] { ++clicks; });
    click(content, QPoint(5, 5), Qt::RightButton);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 0);
    click(content, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    drag = true;
    QTest::mousePress(content, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(panel.isDraggingWindow());
    QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);  // the drag's press never reached the button
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(panel.canBecomeMainWindow());
    auto* other = new QLabel(QStringLiteral("other"));
    panel.setHostedContentView(other);
    EXPECT_EQ(content->parent(), nullptr);
    delete content;
}

// A panel owns every view it makes, in either placement: none outlives it.
TEST(UiPanel, LeavesNoViewBehind)
{
    for (const auto placement :
         {FloatingGlassPanel::ContentPlacement::insideGlass, FloatingGlassPanel::ContentPlacement::aboveGlass}) {
        const qsizetype before = QApplication::allWidgets().size();
        FloatingGlassPanel::Options o;
        o.contentRect = QRect(100, 100, 200, 100);
        o.contentPlacement = placement;
        auto* panel = new FloatingGlassPanel(o);
        panel->setHostedContentView(new QLabel(QStringLiteral("content")));
        EXPECT_GT(QApplication::allWidgets().size(), before);
        delete panel;
        EXPECT_EQ(QApplication::allWidgets().size(), before) << int(placement);
    }
}

TEST(UiGlass, FollowsTheReduceTransparencyOption)
{
    AdaptiveGlassConfiguration c;
    c.kind = AdaptiveGlassSurfaceKind::panel;
    c.cornerRadius = 10;
    AdaptiveGlassEffectView glass(c);
    glass.resize(100, 40);
    glass.show();
    EXPECT_TRUE(glass.fallbackVisualEffectView()->isHidden());
    AppearanceManager::setReduceTransparencyOverride(false);  // posts the display-options notification
    EXPECT_FALSE(glass.fallbackVisualEffectView()->isHidden());
    AppearanceManager::setReduceTransparencyOverride(true);
    EXPECT_TRUE(glass.fallbackVisualEffectView()->isHidden());
}

TEST(UiSymbols, TheIconThemeComesFirstAndOurDrawingIsTheFallback)
{
    // A theme with a symbolic copy icon and a plain cut icon, both a full square, so a themed
    // symbol is told from ours (thin strokes) by its pixels.
    QTemporaryDir themes;
    const QString theme = themes.filePath(QStringLiteral("quivyx-square/scalable/actions"));
    ASSERT_TRUE(QDir().mkpath(theme));
    const QByteArray square = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                              "<rect width='16' height='16' fill='#2e3436'/></svg>";
    for (const char* name : {"edit-copy-symbolic.svg", "edit-cut.svg"}) {
        QFile f(theme + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(square);
    }
    QFile index(themes.filePath(QStringLiteral("quivyx-square/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=quivyx-square\nDirectories=scalable/actions\n\n"
                "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();

    const auto coverage = [](const QImage& img) {
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) opaque += qAlpha(img.pixel(x, y)) == 255;
        return double(opaque) / (img.width() * img.height());
    };
    const QColor red(255, 0, 0), blue(0, 0, 255);
    const QImage ownCopy = SymbolImages::image(QStringLiteral("doc.on.doc"), 16, red, 2);
    ASSERT_LT(coverage(ownCopy), 0.5);

    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("quivyx-square"));
    struct Case {
        const char* symbol;
        QColor tint;
        bool themed;
    } cases[] = {
        {"doc.on.doc", red, true},                            // the symbolic variant
        {"doc.on.doc", blue, true}, {"scissors", red, true},  // the plain name when there is no symbolic one
        {"trash", red, false},                                // the theme lacks it
        {"sparkles", red, false},                             // no standard name
    };
    for (const Case& c : cases) {
        const QImage img = SymbolImages::image(QLatin1String(c.symbol), 16, c.tint, 2);
        ASSERT_EQ(img.size(), QSize(32, 32)) << c.symbol;
        EXPECT_EQ(coverage(img) == 1.0, c.themed) << c.symbol;
        if (c.themed) EXPECT_EQ(img.pixelColor(16, 16), c.tint) << c.symbol;
    }
    EXPECT_TRUE(SymbolImages::image(QStringLiteral("no.such.symbol"), 16, red).isNull());

    // Back to no theme: our own drawing again, not the themed image kept from before.
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
    EXPECT_EQ(SymbolImages::image(QStringLiteral("doc.on.doc"), 16, red, 2), ownCopy);
}
