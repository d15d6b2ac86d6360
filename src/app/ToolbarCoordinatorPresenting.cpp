#include "app/ToolbarCoordinatorPresenting.h"

#include "feedback/CompressionProgressWindowController.h"
#include "toolbar/NativeToolbarPresenter.h"
#include "toolbar/ToolbarCoordinator.h"
#include "toolbar/ToolbarProgressPlaceholders.h"

namespace {
std::unique_ptr<ToolbarCoordinatorPresenting>& standardToolbarPresenting()
{
    static std::unique_ptr<ToolbarCoordinatorPresenting> presenting;
    return presenting;
}
}  // namespace

ToolbarCoordinatorPresenting::ToolbarCoordinatorPresenting(std::unique_ptr<ToolbarCoordinator> coordinator)
    : m_coordinator(std::move(coordinator))
{}

ToolbarCoordinatorPresenting::~ToolbarCoordinatorPresenting() = default;

void ToolbarCoordinatorPresenting::show(const TextContent& content, bool directSource)
{
    // Every shell route has read its content already; directSource only tells how it was read.
    (void)directSource;
    m_coordinator->show(ToolbarSource::direct(content));
}

void ToolbarCoordinatorPresenting::showQuickPasteActions(QPointF point, const std::optional<QString>& bundleID)
{
    m_coordinator->show(ToolbarSource::quickPasteActions(point, bundleID));
}

void ToolbarCoordinatorPresenting::hide()
{
    m_coordinator->hide();
}

bool ToolbarCoordinatorPresenting::isVisible() const
{
    const auto* native = dynamic_cast<const NativeToolbarPresenter*>(m_coordinator->currentPresenter());
    return native ? native->isPanelVisible() : false;
}

void ToolbarCoordinatorPresenting::installStandard()
{
    if (standardToolbarPresenting()) return;
    ToolbarProgressPlaceholders::setHandler(
        [](CompressionTaskKind kind, const QString& actionIdentifier, const QUuid& interactionID) {
            CompressionProgressWindowController::shared().kindWindowController(kind).beginPlaceholderSession(
                actionIdentifier, interactionID);
        });
    standardToolbarPresenting() =
        std::make_unique<ToolbarCoordinatorPresenting>(std::make_unique<ToolbarCoordinator>());
    ToolbarPresenting::registerPresenter(standardToolbarPresenting().get());
}

void ToolbarCoordinatorPresenting::uninstallStandard()
{
    if (!standardToolbarPresenting()) return;
    ToolbarPresenting::registerPresenter(nullptr);
    ToolbarProgressPlaceholders::setHandler(nullptr);
    standardToolbarPresenting().reset();
}
