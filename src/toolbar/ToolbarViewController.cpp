#include "toolbar/ToolbarViewController.h"

#include "actions/ActionContentKinds.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "toolbar/MenuItemView.h"
#include "toolbar/ToolbarInnerGlowView.h"
#include "toolbar/ToolbarMetrics.h"
#include "toolbar/ToolbarProgressPlaceholders.h"
#include "toolbar/ToolbarRootView.h"
#include "toolbar/ToolbarStableBackgroundView.h"
#include "toolbar/ToolbarStyle.h"
#include "toolbar/TooltipManager.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/Colors.h"
#include "ui/UiSettings.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <cmath>

namespace {
std::optional<QColor> toolbarCustomBackgroundColor()
{
    const QString s = UiSettings::stringSetting(UiSettings::toolbarBackgroundColorKey);
    if (s == QLatin1String("system")) return std::nullopt;
    return fromHexString(s);
}

bool toolbarUsesMaterial()
{
    return PreferencesManager::shared().value(Settings::toolbarUsesMaterialBackground);
}

// Native glass needs a system glass view; the desktop has none, so the fallback always draws.
constexpr bool kToolbarNativeGlass = false;
}  // namespace

ToolbarViewController::ToolbarViewController()
{
    loadView();
    // configureRootView, then the stack as the content.
    m_stackView->setObjectName(QStringLiteral("toolbar.stack"));
    installContentView();
    applyStackOrientation();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const std::weak_ptr<bool> alive = m_alive;
    auto guarded = [this, alive](void (ToolbarViewController::*fn)()) {
        return [this, alive, fn](const Notification&) {
            if (alive.lock()) (this->*fn)();
        };
    };
    m_observations.emplace_back(center, center.addObserver(SettingsNotification::toolbarLayoutDidChange,
                                                           guarded(&ToolbarViewController::handleLayoutChange)));
    m_observations.emplace_back(center, center.addObserver(SettingsNotification::toolbarThemeDidChange,
                                                           guarded(&ToolbarViewController::handleThemeChange)));
    m_observations.emplace_back(center, center.addObserver(SettingsNotification::appAppearanceModeDidChange,
                                                           guarded(&ToolbarViewController::refreshToolbarAppearance)));
    m_observations.emplace_back(center,
                                center.addObserver(AppearanceManager::accessibilityDisplayOptionsDidChangeNotification,
                                                   guarded(&ToolbarViewController::applyBackgroundStyle)));
}

ToolbarViewController::~ToolbarViewController()
{
    *m_alive = false;
    m_observations.clear();
    if (m_rootView && !m_rootView->parent()) delete m_rootView;
}

void ToolbarViewController::loadView()
{
    m_rootView = new ToolbarRootView;
    m_rootView->setObjectName(QStringLiteral("toolbar.root"));
    m_rootView->setAttribute(Qt::WA_TranslucentBackground);
    const std::weak_ptr<bool> alive = m_alive;
    m_rootView->onEffectiveAppearanceChanged = [this, alive] {
        if (alive.lock()) refreshToolbarAppearance();
    };
    m_rootView->onLayout = [this, alive] {
        if (alive.lock()) layoutBackgroundLayers();
    };

    AdaptiveGlassConfiguration glass;
    glass.kind = AdaptiveGlassSurfaceKind::panel;
    m_glassBackgroundView = new AdaptiveGlassEffectView(glass, m_rootView);
    m_glassBackgroundView->setObjectName(QStringLiteral("toolbar.background.glass"));
    m_glassBackgroundView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stableBackgroundView = new ToolbarStableBackgroundView(m_rootView);
    m_stableBackgroundView->setObjectName(QStringLiteral("toolbar.background.stable"));
    m_customBackgroundView = new QFrame(m_rootView);
    m_customBackgroundView->setObjectName(QStringLiteral("toolbar.background.custom"));
    m_customBackgroundView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_innerGlowView = new ToolbarInnerGlowView(m_rootView);
    m_innerGlowView->setObjectName(QStringLiteral("toolbar.innerGlow"));

    m_contentHostView = new QWidget;
    m_contentHostView->setObjectName(QStringLiteral("toolbar.contentHost"));
    m_contentHostLayout = new QGridLayout(m_contentHostView);
    m_contentHostLayout->setContentsMargins(0, 0, 0, 0);
    auto* rootLayout = new QGridLayout(m_rootView);
    rootLayout->setSizeConstraint(QLayout::SetMinimumSize);
    rootLayout->addWidget(m_contentHostView, 0, 0);
    m_stackView = new QWidget;
    m_stackLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_stackView);
    m_stackLayout->setContentsMargins(0, 0, 0, 0);
    applyBackgroundStyle();
}

void ToolbarViewController::layoutBackgroundLayers()
{
    const QRect bounds = m_rootView->rect();
    for (QWidget* layer : {static_cast<QWidget*>(m_glassBackgroundView), static_cast<QWidget*>(m_stableBackgroundView),
                           static_cast<QWidget*>(m_customBackgroundView), static_cast<QWidget*>(m_innerGlowView)}) {
        layer->setGeometry(bounds);
        layer->lower();
    }
    // Bottom to top: glass, stable, custom, glow, then the content.
    m_innerGlowView->lower();
    m_customBackgroundView->lower();
    m_stableBackgroundView->lower();
    m_glassBackgroundView->lower();
}

void ToolbarViewController::installContentView()
{
    if (m_stackView->parentWidget() == m_contentHostView) return;
    m_contentHostLayout->addWidget(m_stackView, 0, 0);
    m_stackView->show();
    applyStackOrientation();
}

ToolbarOrientation ToolbarViewController::resolvedOrientation() const
{
    if (layoutOrientationOverride) return *layoutOrientationOverride;
    return UiSettings::value(PreferencesKey::toolbarOrientation).toString() == QLatin1String("horizontal")
               ? ToolbarOrientation::horizontal
               : ToolbarOrientation::vertical;
}

ToolbarItemDisplayOptions ToolbarViewController::resolvedDisplayOptions() const
{
    return itemDisplayOptionsOverride.value_or(ToolbarItemDisplayOptions::fromSettings());
}

void ToolbarViewController::applyStackOrientation()
{
    const ToolbarMetrics::SizeValues size = ToolbarMetrics::current();
    if (resolvedOrientation() == ToolbarOrientation::horizontal) {
        m_stackLayout->setDirection(QBoxLayout::TopToBottom);
        m_stackLayout->setAlignment(Qt::AlignHCenter);
        m_stackLayout->setSpacing(1);
        m_minWidth.reset();
    } else {
        m_stackLayout->setDirection(QBoxLayout::LeftToRight);
        m_stackLayout->setAlignment(Qt::AlignTop);
        m_stackLayout->setSpacing(int(size.stackSpacing));
        const EdgeInsets insets = resolveToolbarItemInsets();
        m_minWidth = int(insets.left + insets.right + 18);
    }
    m_rootView->setMinimumWidth(m_minWidth.value_or(0));
}

int ToolbarViewController::minimumWidth() const
{
    return m_minWidth.value_or(0);
}

void ToolbarViewController::clearStack()
{
    while (QLayoutItem* item = m_stackLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Off the stack at once; deleted later, as a click on one of its items may be running.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    m_itemViews.clear();
}

QList<QList<int>> ToolbarViewController::splitIntoRows(const ToolbarItemDisplayOptions& options) const
{
    const QList<double> widths =
        maxToolbarWidth
            ? MenuItemView::measureItemWidths(currentActions, options.showIcon, options.showText, options.showShortcut)
            : QList<double>(currentActions.size(), 0);
    return ToolbarMetrics::splitIntoRows(widths, maxToolbarWidth, ToolbarMetrics::current());
}

void ToolbarViewController::rebuildItemStack()
{
    clearStack();
    const ToolbarOrientation orientation = resolvedOrientation();
    const ToolbarItemDisplayOptions options = resolvedDisplayOptions();
    const ToolbarMetrics::SizeValues size = ToolbarMetrics::current();
    QList<double> itemWidths;
    double totalColumnsWidth = 0;
    if (orientation == ToolbarOrientation::horizontal) {
        const QList<QList<int>> rows = splitIntoRows(options);
        for (int r = 0; r < rows.size(); ++r) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("toolbar.stack.row.%1").arg(r));
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(int(size.stackSpacing));
            for (int index : rows[r]) {
                MenuItemView* item = makeItemView(currentActions[index], options, orientation);
                layout->addWidget(item, 0, Qt::AlignVCenter);
                itemWidths.append(item->preferredItemWidth());
                item->setFixedSize(int(item->preferredItemWidth()), int(size.itemHeight));
                m_itemViews.append(item);
            }
            m_stackLayout->addWidget(row, 0, Qt::AlignHCenter);
            // Shown now, not when the event loop next runs: the panel is sized to them at once.
            row->show();
        }
    } else {
        const QList<QList<int>> columns =
            ToolbarMetrics::splitIntoColumns(int(currentActions.size()), maxToolbarHeight, size);
        for (int c = 0; c < columns.size(); ++c) {
            QList<QuivyxActionPtr> actions;
            for (int index : columns[c]) actions.append(currentActions[index]);
            const double width = MenuItemView::measureColumnWidth(actions, options.showIcon, options.showText,
                                                                  options.showShortcut, orientation);
            auto* column = new QWidget;
            column->setObjectName(QStringLiteral("toolbar.stack.column.%1").arg(c));
            auto* layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(1);
            layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            column->setFixedWidth(int(width));
            if (c > 0) totalColumnsWidth += size.stackSpacing;
            totalColumnsWidth += width;
            for (const QuivyxActionPtr& action : actions) {
                MenuItemView* item = makeItemView(action, options, orientation);
                itemWidths.append(item->preferredItemWidth());
                item->setFixedSize(int(width), int(size.itemHeight));
                layout->addWidget(item);
                m_itemViews.append(item);
            }
            m_stackLayout->addWidget(column, 0, Qt::AlignTop);
            column->show();
        }
    }
    // The root's minimum width: only a vertical toolbar keeps one.
    if (orientation == ToolbarOrientation::vertical) {
        m_minWidth = int(std::ceil(
            ToolbarMetrics::verticalMinimumWidth(itemWidths, totalColumnsWidth, resolveToolbarItemInsets(), size)));
    } else {
        m_minWidth.reset();
    }
    m_rootView->setMinimumWidth(m_minWidth.value_or(0));
}

MenuItemView* ToolbarViewController::makeItemView(const QuivyxActionPtr& action,
                                                  const ToolbarItemDisplayOptions& options,
                                                  ToolbarOrientation orientation)
{
    const bool acceptsDrops = acceptsFileDragDrops && supportsExtensionKind(*action, PluginExtensionKind::fileAction);
    auto* item = new MenuItemView(action, options.showIcon, options.showText, options.showShortcut, orientation, true,
                                  acceptsDrops);
    const QString identifier = action->identifier();
    const std::weak_ptr<bool> alive = m_alive;
    item->onClick = [this, alive, identifier] {
        if (alive.lock()) handleItemClick(identifier);
    };
    item->onFileDrop = [this, alive, identifier](const FileDragResourcePayload& payload,
                                                 std::optional<QPointF> dropPoint) {
        if (alive.lock()) handleItemFileDrop(identifier, payload, dropPoint);
    };
    return item;
}

void ToolbarViewController::handleItemClick(const QString& actionIdentifier)
{
    const QUuid interactionID = QUuid::createUuid();
    ToolbarProgressPlaceholders::begin(actionIdentifier, interactionID);
    if (onActionClick) onActionClick(actionIdentifier, interactionID);
}

void ToolbarViewController::handleItemFileDrop(const QString& actionIdentifier, const FileDragResourcePayload& payload,
                                               const std::optional<QPointF>& dropPoint)
{
    if (payload.localFileURLs.isEmpty() && payload.remoteResourceURLs.isEmpty()) return;
    const QUuid interactionID = QUuid::createUuid();
    ToolbarProgressPlaceholders::begin(actionIdentifier, interactionID);
    if (onFileDragActionDrop) onFileDragActionDrop(actionIdentifier, payload, dropPoint, interactionID);
}

bool ToolbarViewController::deliverFileDrop(const FileDragResourcePayload& payload,
                                            const std::optional<QPointF>& dropPoint, const QPointF& point)
{
    for (MenuItemView* item : m_itemViews) {
        if (!item->acceptsFileDrops()) continue;
        if (!item->rect().contains(item->mapFrom(m_rootView, point.toPoint()))) continue;
        if (item->onFileDrop) item->onFileDrop(payload, dropPoint);
        return true;
    }
    return false;
}

bool ToolbarViewController::isFileDropTarget(const QPointF& point) const
{
    for (const MenuItemView* item : m_itemViews) {
        if (item->acceptsFileDrops() && item->rect().contains(item->mapFrom(m_rootView, point.toPoint()))) return true;
    }
    return false;
}

QSize ToolbarViewController::fittingSize() const
{
    // Layouts keep the size hints of their widgets; a rebuild while hidden does not reach them.
    for (QWidget* w : {m_stackView, m_contentHostView, static_cast<QWidget*>(m_rootView)}) {
        w->updateGeometry();
        if (w->layout()) w->layout()->invalidate();
    }
    m_rootView->layout()->activate();
    QSize size = m_rootView->layout()->totalSizeHint();
    size.setWidth(std::max(size.width(), minimumWidth()));
    return size;
}

void ToolbarViewController::resizeWindowToFit()
{
    QWidget* window = m_rootView->window();
    if (!window || window == m_rootView) {
        m_rootView->resize(fittingSize());
        return;
    }
    window->resize(fittingSize());
}

void ToolbarViewController::handleLayoutChange()
{
    applyStackOrientation();
    rebuildItemStack();
    resizeWindowToFit();
}

void ToolbarViewController::handleThemeChange()
{
    applyBackgroundStyle();
    rebuildItemStack();
    resizeWindowToFit();
}

void ToolbarViewController::viewWillDisappear()
{
    TooltipManager::shared().orderOut();
}

void ToolbarViewController::updateContentInsets()
{
    const int inset = int(ToolbarMetrics::current().contentInset);
    m_rootView->layout()->setContentsMargins(inset, inset, inset, inset);
}

void ToolbarViewController::applyBorderStyle(double radius)
{
    m_cornerRadius = radius;
    m_innerGlowView->cornerRadius = std::max(radius - 0.75, 0.0);
    m_innerGlowView->show();
    m_innerGlowView->update();
}

void ToolbarViewController::applyBackgroundStyle()
{
    const ToolbarMetrics::SizeValues size = ToolbarMetrics::current();
    const double r = ToolbarMetrics::toolbarCornerRadius(ToolbarMetrics::currentCornerStyle(), size);
    const double o = ToolbarStyle::clampedOpacity(UiSettings::toolbarBackgroundOpacity());
    const std::optional<QColor> custom = toolbarCustomBackgroundColor();
    const bool material = toolbarUsesMaterial();
    const bool solid = UiSettings::toolbarUsesSolidBackground();
    const bool rt = AppearanceManager::reduceTransparency();
    const Appearance appearance = ToolbarStyle::resolveToolbarAppearance();
    const bool dark = isDarkAppearance(appearance);
    if (AppearanceManager::effectiveAppearance(m_rootView) != appearance)
        AppearanceManager::setAppearance(m_rootView, appearance);

    updateContentInsets();
    applyBorderStyle(r);

    m_stableBackgroundView->cornerRadius = r;
    m_stableBackgroundView->backgroundAppearance = appearance;
    m_stableBackgroundView->opacity = o;
    m_stableBackgroundView->customBackgroundColor = custom;
    m_stableBackgroundView->usesNativeGlass = kToolbarNativeGlass;
    m_stableBackgroundView->usesMaterialBackground = material;
    m_stableBackgroundView->update();

    if (!solid) {
        m_stableBackgroundView->show();
        m_glassBackgroundView->show();
        m_glassBackgroundView->setFallbackVisualEffectEnabled(material && (rt || !kToolbarNativeGlass));
        m_glassBackgroundView->setFallbackHighlightEnabled(false);
        const ToolbarStyle::GlassTint tint = ToolbarStyle::glassTint(rt, kToolbarNativeGlass, false, dark, custom, o);
        AdaptiveGlassConfiguration glass;
        glass.kind = AdaptiveGlassSurfaceKind::panel;
        glass.cornerRadius = r;
        glass.tintColor = tint.tint;
        glass.fallbackTintOpacity = tint.fallbackTintOpacity;
        glass.outlineColor = QColor(Qt::transparent);
        glass.shadowOpacityOverride = 0.0f;
        glass.nativeGlassStyle = 0;
        m_glassBackgroundView->setConfiguration(glass);
        m_customBackgroundView->hide();
        m_customBackgroundView->setStyleSheet(QString());
    } else {
        m_stableBackgroundView->hide();
        m_glassBackgroundView->hide();
        QColor fill = custom.value_or(ToolbarStyle::baseColor(dark));
        fill.setAlphaF(float(o));
        m_customBackgroundView->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); border-radius: %5px;")
                                                  .arg(fill.red())
                                                  .arg(fill.green())
                                                  .arg(fill.blue())
                                                  .arg(fill.alpha())
                                                  .arg(r));
        m_customBackgroundView->show();
    }
}

void ToolbarViewController::refreshToolbarAppearance()
{
    const Appearance appearance = ToolbarStyle::resolveToolbarAppearance();
    if (AppearanceManager::effectiveAppearance(m_rootView) != appearance)
        AppearanceManager::setAppearance(m_rootView, appearance);
    applyBackgroundStyle();
    for (MenuItemView* item : m_itemViews) {
        item->refreshVisualState();
        item->updateIconAnimation();
    }
    m_glassBackgroundView->update();
    m_stableBackgroundView->update();
    m_customBackgroundView->update();
    m_innerGlowView->update();
    m_rootView->update();
}
