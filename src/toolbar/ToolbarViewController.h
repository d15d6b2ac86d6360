#pragma once

#include "access/FileDragResourcePayload.h"
#include "actions/QuivyxAction.h"
#include "foundation/NotificationCenter.h"
#include "settings/ToolbarAppearanceTypes.h"
#include "toolbar/ToolbarItemDisplayOptions.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

class AdaptiveGlassEffectView;
class MenuItemView;
class QBoxLayout;
class QFrame;
class QGridLayout;
class QWidget;
class ToolbarInnerGlowView;
class ToolbarRootView;
class ToolbarStableBackgroundView;

// The content of the toolbar panel: the action items in rows (horizontal toolbar) or columns
// (vertical) that wrap when the screen runs out, over the layered background; follows the
// layout, theme and appearance settings while shown.
class ToolbarViewController : public QObject {
    Q_OBJECT
public:
    ToolbarViewController();
    ~ToolbarViewController() override;

    ToolbarRootView* view() const { return m_rootView; }
    QWidget* contentHostView() const { return m_contentHostView; }
    QWidget* stackView() const { return m_stackView; }
    const QList<MenuItemView*>& itemViews() const { return m_itemViews; }

    QList<QuivyxActionPtr> currentActions;
    std::optional<double> maxToolbarWidth;
    std::optional<double> maxToolbarHeight;
    bool acceptsFileDragDrops = false;
    std::optional<ToolbarOrientation> layoutOrientationOverride;
    std::optional<ToolbarItemDisplayOptions> itemDisplayOptionsOverride;

    std::function<void(const QString& actionIdentifier, const std::optional<QUuid>& interactionID)> onActionClick;
    std::function<void(const QString& actionIdentifier, const FileDragResourcePayload& payload,
                       const std::optional<QPointF>& dropPoint, const std::optional<QUuid>& interactionID)>
        onFileDragActionDrop;

    ToolbarOrientation resolvedOrientation() const;
    ToolbarItemDisplayOptions resolvedDisplayOptions() const;

    void rebuildItemStack();
    void installContentView();
    void applyStackOrientation();
    void applyBackgroundStyle();
    void refreshToolbarAppearance();
    // The root view's fitting size, and the window holding it resized to it.
    QSize fittingSize() const;
    void resizeWindowToFit();

    // Points in the root view's coordinates.
    bool deliverFileDrop(const FileDragResourcePayload& payload, const std::optional<QPointF>& dropPoint,
                         const QPointF& point);
    bool isFileDropTarget(const QPointF& point) const;

    void handleItemClick(const QString& actionIdentifier);
    void handleItemFileDrop(const QString& actionIdentifier, const FileDragResourcePayload& payload,
                            const std::optional<QPointF>& dropPoint);
    void handleLayoutChange();
    void handleThemeChange();
    // Hides the tooltip: the panel is going away.
    void viewWillDisappear();

    // Background state, for tests and the grabs.
    AdaptiveGlassEffectView* glassBackgroundView() const { return m_glassBackgroundView; }
    ToolbarStableBackgroundView* stableBackgroundView() const { return m_stableBackgroundView; }
    QFrame* customBackgroundView() const { return m_customBackgroundView; }
    ToolbarInnerGlowView* innerGlowView() const { return m_innerGlowView; }
    double toolbarCornerRadius() const { return m_cornerRadius; }
    int minimumWidth() const;

private:
    void loadView();
    void layoutBackgroundLayers();
    void updateContentInsets();
    void applyBorderStyle(double radius);
    MenuItemView* makeItemView(const QuivyxActionPtr& action, const ToolbarItemDisplayOptions& options,
                               ToolbarOrientation orientation);
    QList<QList<int>> splitIntoRows(const ToolbarItemDisplayOptions& options) const;
    void clearStack();

    ToolbarRootView* m_rootView = nullptr;
    AdaptiveGlassEffectView* m_glassBackgroundView = nullptr;
    ToolbarStableBackgroundView* m_stableBackgroundView = nullptr;
    QFrame* m_customBackgroundView = nullptr;
    ToolbarInnerGlowView* m_innerGlowView = nullptr;
    QWidget* m_contentHostView = nullptr;
    QGridLayout* m_contentHostLayout = nullptr;
    QWidget* m_stackView = nullptr;
    QBoxLayout* m_stackLayout = nullptr;
    QList<MenuItemView*> m_itemViews;
    std::optional<int> m_minWidth;
    double m_cornerRadius = 10;
    std::vector<NotificationObservation> m_observations;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
