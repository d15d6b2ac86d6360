#pragma once

#include "app/model/ToolbarPresenting.h"

#include <memory>

class ToolbarCoordinator;

// The floating toolbar behind the shell's routes: content a route read is shown as a direct
// source; the coordinator gathers the actions and presents them.
class ToolbarCoordinatorPresenting : public ToolbarPresenting {
public:
    explicit ToolbarCoordinatorPresenting(std::unique_ptr<ToolbarCoordinator> coordinator);
    ~ToolbarCoordinatorPresenting() override;

    void show(const TextContent& content, bool directSource) override;
    void hide() override;
    bool isVisible() const override;
    void showQuickPasteActions(QPointF point, const std::optional<QString>& bundleID) override;

    ToolbarCoordinator& coordinator() const { return *m_coordinator; }

    // Registers the standard toolbar and routes its progress placeholders to the progress windows.
    static void installStandard();
    static void uninstallStandard();

private:
    std::unique_ptr<ToolbarCoordinator> m_coordinator;
};
