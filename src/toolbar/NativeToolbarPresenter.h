#pragma once

#include "settings/ToolbarAppearanceTypes.h"
#include "toolbar/ToolbarItemDisplayOptions.h"
#include "toolbar/ToolbarPresenter.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class FloatingCloseButtonView;
#include "ui/FloatingGlassPanel.h"
class ToolbarObserver;
class ToolbarViewController;
class QWidget;

// Owns the toolbar's never-focused panel: sizes it for the screen holding the selection, places
// it above, beside or below the selection (clear of the avoidance frame), shows the close button
// when global input cannot be watched, and passes clicks, drops and dismissals to its delegate.
class NativeToolbarPresenter : public QObject, public ToolbarPresenter {
    Q_OBJECT
public:
    NativeToolbarPresenter();
    ~NativeToolbarPresenter() override;

    // The frame toolbars and their tooltips keep clear of (the text recognition window's).
    static std::optional<QRectF> toolbarAvoidanceFrame();
    static void setToolbarAvoidanceFrame(const std::optional<QRectF>& frame);
    // Frames of the text recognition overlay that count as part of the toolbar (its selection and
    // control panel); none until that overlay registers.
    static void setOCROverlayInteractiveFramesProvider(std::function<QList<QRectF>()> provider);
    static QList<QRectF> ocrOverlayInteractiveFrames();
    // Whether global input can be watched; the accessibility manager's answer unless replaced.
    static void setAccessibilityTrustedProvider(std::function<bool()> provider);
    static bool isAccessibilityTrusted();

    ToolbarPresenterDelegate* delegate() const override { return m_delegate; }
    void setDelegate(ToolbarPresenterDelegate* delegate) override { m_delegate = delegate; }
    void setPresentationOptions(bool acceptsFileDragDrops, std::optional<ToolbarOrientation> orientationOverride,
                                std::optional<ToolbarItemDisplayOptions> displayOptionsOverride) override
    {
        this->acceptsFileDragDrops = acceptsFileDragDrops;
        layoutOrientationOverride = orientationOverride;
        itemDisplayOptionsOverride = displayOptionsOverride;
    }
    void present(const QList<QuivyxActionPtr>& actions, const QRectF& selectionFrame) override;
    void dismiss() override;
    bool deliverFileDrop(const FileDragResourcePayload& payload, const std::optional<QPointF>& dropPoint,
                         const QPointF& screenPoint);

    bool acceptsFileDragDrops = false;
    std::optional<ToolbarOrientation> layoutOrientationOverride;
    std::optional<ToolbarItemDisplayOptions> itemDisplayOptionsOverride;

    FloatingGlassPanel* toolbarPanel() const { return m_toolbarPanel; }
    ToolbarViewController* toolbarViewController() const { return m_toolbarViewController.get(); }
    QWidget* closeButtonPanel() const { return m_closeButtonPanel; }
    ToolbarObserver* observer() const { return m_observer.get(); }
    QRectF lastScreenFrame() const { return m_lastScreenFrame; }
    // The panel's frame in screen coordinates (y up); empty before the first presentation.
    QRectF panelFrame() const;
    bool isPanelVisible() const;

private:
    void createPanel();
    void placeCloseButton(ToolbarOrientation orientation, const QRectF& panelFrame, const QRectF& selectionFrame,
                          const QRectF& screenFrame);
    void removeCloseButton();

    ToolbarPresenterDelegate* m_delegate = nullptr;
    QPointer<FloatingGlassPanel> m_toolbarPanel;
    std::unique_ptr<ToolbarViewController> m_toolbarViewController;
    std::unique_ptr<ToolbarObserver> m_observer;
    QPointer<QWidget> m_closeButtonPanel;
    QRectF m_lastScreenFrame;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
