#include "toolbar/ToolbarCoordinator.h"

#include "actions/ActionEngine.h"
#include "diagnostics/events/ToolbarDiagnostics.h"
#include "foundation/Scheduler.h"
#include "input/FallbackActor.h"
#include "platform/InputMonitor.h"
#include "platform/Platform.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "toolbar/FileDragContent.h"
#include "toolbar/MenuItemView.h"
#include "toolbar/NativeToolbarPresenter.h"
#include "toolbar/ToolbarRootView.h"
#include "toolbar/ToolbarScreens.h"
#include "toolbar/ToolbarViewController.h"

#include <QCoreApplication>
#include <QThread>

ToolbarSource ToolbarSource::direct(TextContent content)
{
    ToolbarSource s;
    s.kind = Kind::direct;
    s.content = std::move(content);
    return s;
}

ToolbarSource ToolbarSource::menuBar(SelectionGestureType gesture)
{
    ToolbarSource s;
    s.kind = Kind::menuBar;
    s.gesture = gesture;
    return s;
}

ToolbarSource ToolbarSource::fileDrag(QPointF triggerPoint, std::optional<QPointF> actionPoint)
{
    ToolbarSource s;
    s.kind = Kind::fileDrag;
    s.triggerPoint = triggerPoint;
    s.actionPoint = actionPoint;
    return s;
}

ToolbarSource ToolbarSource::quickPasteActions(QPointF triggerPoint, std::optional<QString> sourceAppBundleID)
{
    ToolbarSource s;
    s.kind = Kind::quickPasteActions;
    s.triggerPoint = triggerPoint;
    s.sourceAppBundleID = std::move(sourceAppBundleID);
    return s;
}

QString ToolbarSource::name() const
{
    switch (kind) {
    case Kind::direct: return QStringLiteral("direct");
    case Kind::menuBar: return QStringLiteral("menuBar");
    case Kind::fileDrag: return QStringLiteral("fileDrag");
    case Kind::quickPasteActions: return QStringLiteral("quickPasteActions");
    }
    return {};
}

ToolbarCoordinatorServices ToolbarCoordinatorServices::standard()
{
    ToolbarCoordinatorServices s;
    s.contextualActions = [](TextContent content) {
        return ActionEngine::shared().contextualActions(std::move(content));
    };
    s.fileDragToolbarActions = [](std::optional<QString> bundleID) {
        return ActionEngine::shared().fileDragActions(bundleID);
    };
    s.quickPasteToolbarActions = [](std::optional<QString> bundleID) {
        return ActionEngine::shared().quickPasteToolbarActions(bundleID);
    };
    s.readSelectionByCopy = [](SelectionGestureType gesture, bool useCommandC) {
        return FallbackActor::shared().readSelectionByCopy(gesture, useCommandC);
    };
    s.performSynchronously = [](QString id, TextContent content, std::optional<QUuid> interaction, bool force) {
        return ActionEngine::shared().tryPerformSynchronously(id, content, interaction, force);
    };
    s.perform = [](QString id, TextContent content, std::optional<QUuid> interaction, bool force) {
        return ActionEngine::shared().perform(std::move(id), std::move(content), interaction, force);
    };
    s.makeFileDragTextContent = &FileDragContent::makeFileDragTextContent;
    s.makeFileDropTextContent = &FileDragContent::makeFileDropTextContent;
    s.mouseLocation = [] {
        InputMonitor* input = Platform::current().inputMonitor;
        return input ? input->mouseLocation() : QPointF();
    };
    s.makePresenter = [] { return std::make_unique<NativeToolbarPresenter>(); };
    return s;
}

ToolbarCoordinator::ToolbarCoordinator(ToolbarCoordinatorServices services) : m_services(std::move(services)) {}

ToolbarCoordinator::~ToolbarCoordinator()
{
    *m_alive = false;
    if (m_showTask) m_showTask->cancel();
    if (m_currentPresenter) m_currentPresenter->setDelegate(nullptr);
}

void ToolbarCoordinator::show(const ToolbarSource& source)
{
    if (m_showTask) m_showTask->cancel();
    ToolbarDiagnostics::showRequested(source.name());
    m_showTask = std::make_shared<CancellationSource>();
    runShowTask(this, m_alive, source, m_showTask->stopToken());
}

QCoro::Task<void> ToolbarCoordinator::runShowTask(ToolbarCoordinator* self, std::weak_ptr<bool> alive,
                                                  ToolbarSource source, std::stop_token token)
{
    if (!alive.lock()) co_return;
    const qint64 delay = PreferencesManager::shared().value(Settings::toolbarDelay);
    if (source.kind != ToolbarSource::Kind::fileDrag && delay > 0) {
        const bool slept = co_await Scheduler::shared().sleep(std::chrono::milliseconds(delay), token);
        if (!slept) co_return;
    }
    if (token.stop_requested() || !alive.lock()) co_return;

    TextContent content;
    QList<QuivyxActionPtr> actions;
    switch (source.kind) {
    case ToolbarSource::Kind::direct: {
        content = source.content;
        auto gathering = self->m_services.contextualActions(content);
        actions = co_await gathering;
        break;
    }
    case ToolbarSource::Kind::menuBar: {
        auto firstRead = self->m_services.readSelectionByCopy(source.gesture, false);
        std::optional<TextContent> read = co_await firstRead;
        if (!alive.lock()) co_return;
        if (!read) {
            auto secondRead = self->m_services.readSelectionByCopy(source.gesture, true);
            read = co_await secondRead;
            if (!alive.lock()) co_return;
        }
        if (!read) {
            ToolbarDiagnostics::abortedNoContent();
            self->hide();
            co_return;
        }
        content = *read;
        auto gathering = self->m_services.contextualActions(content);
        actions = co_await gathering;
        break;
    }
    case ToolbarSource::Kind::fileDrag:
        content = self->m_services.makeFileDragTextContent(source.triggerPoint);
        actions = self->m_services.fileDragToolbarActions(content.bundleID);
        break;
    case ToolbarSource::Kind::quickPasteActions: {
        const QPointF p = source.triggerPoint;
        content.frame = QRectF(p.x() - 2, p.y() - 2, 4, 4);
        content.bundleID = source.sourceAppBundleID;
        content.source = SelectionSource::hotkey;
        content.screenPosition = p;
        content.canCut = false;
        content.canPaste = true;
        actions = self->m_services.quickPasteToolbarActions(source.sourceAppBundleID);
        break;
    }
    }
    if (!alive.lock()) co_return;
    if (actions.isEmpty()) {
        ToolbarDiagnostics::abortedNoContextualActions();
        self->hide();
        co_return;
    }
    // A hide (or a newer show) that came while the selection was read or the actions gathered
    // wins: nothing appears after the user has moved on.
    if (token.stop_requested()) co_return;
    self->present(source, content, actions);
}

void ToolbarCoordinator::ensurePresenter()
{
    if (m_currentPresenter) return;
    m_currentPresenter = m_services.makePresenter();
    m_currentPresenter->setDelegate(this);
}

void ToolbarCoordinator::present(const ToolbarSource& source, const TextContent& content,
                                 const QList<QuivyxActionPtr>& actions)
{
    m_currentContent = content;
    m_currentFileDragActionPoint =
        source.kind == ToolbarSource::Kind::fileDrag
            ? std::optional<QPointF>(source.actionPoint.value_or(content.screenPosition.value_or(source.triggerPoint)))
            : std::nullopt;
    ensurePresenter();
    // A clipboard selection is shown as a column of icons and titles, whatever the settings.
    const bool fromClipboard =
        source.kind == ToolbarSource::Kind::direct && content.source == SelectionSource::clipboard;
    m_currentPresenter->setPresentationOptions(
        source.kind == ToolbarSource::Kind::fileDrag,
        fromClipboard ? std::optional<ToolbarOrientation>(ToolbarOrientation::vertical) : std::nullopt,
        fromClipboard ? std::optional<ToolbarItemDisplayOptions>(ToolbarItemDisplayOptions{true, true, false})
                      : std::nullopt);
    ToolbarDiagnostics::presenting(int(actions.size()), content.frame);
    m_currentPresenter->present(actions, content.frame);
}

void ToolbarCoordinator::hide()
{
    ToolbarDiagnostics::hideRequested(m_currentPresenter != nullptr, m_currentContent.has_value());
    if (m_showTask) m_showTask->cancel();
    m_currentFileDragActionPoint.reset();
    if (m_currentPresenter) m_currentPresenter->dismiss();
    if (!m_services.dismissOCROverlays) return;
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        m_services.dismissOCROverlays();
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [this, alive] {
        if (alive.lock() && m_services.dismissOCROverlays) m_services.dismissOCROverlays();
    });
}

void ToolbarCoordinator::presenterDidSelectAction(const QString& actionIdentifier,
                                                  const std::optional<QUuid>& interactionID)
{
    if (!m_currentContent) {
        hide();
        return;
    }
    const TextContent content = *m_currentContent;
    hide();
    if (m_services.performSynchronously &&
        m_services.performSynchronously(actionIdentifier, content, interactionID, false))
        return;
    // Not awaited: the action runs on; its failures are the engine's to report.
    m_services.perform(actionIdentifier, content, interactionID, false);
}

void ToolbarCoordinator::presenterDidDropFiles(const QString& actionIdentifier, const FileDragResourcePayload& payload,
                                               const std::optional<QPointF>& dropPoint,
                                               const std::optional<QUuid>& interactionID)
{
    if (payload.localFileURLs.isEmpty() && payload.remoteResourceURLs.isEmpty()) return;
    const QPointF point = dropPoint.value_or(
        m_currentFileDragActionPoint.value_or(m_services.mouseLocation ? m_services.mouseLocation() : QPointF()));
    hide();
    [](ToolbarCoordinatorServices services, QString id, FileDragResourcePayload payload, QPointF point,
       std::optional<QUuid> interaction) -> QCoro::Task<void> {
        auto making = services.makeFileDropTextContent(payload.localFileURLs, payload.remoteResourceURLs, point);
        TextContent content = co_await making;
        auto performing = services.perform(id, content, interaction, false);
        co_await performing;
    }(m_services, actionIdentifier, payload, point, interactionID);
}

void ToolbarCoordinator::presenterDidRequestDismiss()
{
    hide();
}

void ToolbarCoordinator::updateFileDragHover(const QPointF& screenPoint)
{
    auto* native = dynamic_cast<NativeToolbarPresenter*>(m_currentPresenter.get());
    if (!native || !native->isPanelVisible() || !native->acceptsFileDragDrops) return;
    ToolbarViewController* vc = native->toolbarViewController();
    const QPoint local = vc->view()->mapFromGlobal(ToolbarScreens::globalPointFromCocoa(screenPoint)).toPoint();
    for (MenuItemView* item : vc->itemViews()) {
        const bool highlighted = item->acceptsFileDrops() && item->rect().contains(item->mapFrom(vc->view(), local));
        if (highlighted == item->isHighlighted()) continue;
        item->setHighlighted(highlighted);
        item->refreshVisualState();
    }
}

bool ToolbarCoordinator::isFileDropTarget(const QPointF& screenPoint) const
{
    auto* native = dynamic_cast<NativeToolbarPresenter*>(m_currentPresenter.get());
    if (!native || !native->isPanelVisible() || !native->acceptsFileDragDrops) return false;
    if (!native->panelFrame().contains(screenPoint)) return false;
    ToolbarViewController* vc = native->toolbarViewController();
    return vc->isFileDropTarget(vc->view()->mapFromGlobal(ToolbarScreens::globalPointFromCocoa(screenPoint)));
}
