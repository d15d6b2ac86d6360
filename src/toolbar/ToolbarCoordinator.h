#pragma once

#include "foundation/Async.h"
#include "toolbar/ToolbarPresenter.h"
#include "toolbar/ToolbarSource.h"

#include <QObject>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// What the coordinator asks of the rest of the system; standard() reaches the action engine, the
// copy fallback, the file-drag contents and a native presenter.
struct ToolbarCoordinatorServices {
    std::function<QCoro::Task<QList<QuivyxActionPtr>>(TextContent)> contextualActions;
    std::function<QList<QuivyxActionPtr>(std::optional<QString>)> fileDragToolbarActions;
    std::function<QList<QuivyxActionPtr>(std::optional<QString>)> quickPasteToolbarActions;
    std::function<QCoro::Task<std::optional<TextContent>>(SelectionGestureType, bool)> readSelectionByCopy;
    std::function<bool(QString, TextContent, std::optional<QUuid>, bool)> performSynchronously;
    std::function<QCoro::Task<void>(QString, TextContent, std::optional<QUuid>, bool)> perform;
    std::function<TextContent(QPointF)> makeFileDragTextContent;
    std::function<QCoro::Task<TextContent>(QList<QUrl>, QList<QUrl>, QPointF)> makeFileDropTextContent;
    std::function<QPointF()> mouseLocation;
    // The text recognition overlays close with the toolbar (none until they register).
    std::function<void()> dismissOCROverlays;
    std::function<std::unique_ptr<ToolbarPresenter>()> makePresenter;

    static ToolbarCoordinatorServices standard();
};

// The one entry through which the system shows and hides the floating toolbar: builds the
// content for a source, waits the configured delay, gathers the fitting actions and presents
// them; performs the clicked action after hiding.
class ToolbarCoordinator : public QObject, public ToolbarPresenterDelegate {
    Q_OBJECT
public:
    explicit ToolbarCoordinator(ToolbarCoordinatorServices services = ToolbarCoordinatorServices::standard());
    ~ToolbarCoordinator() override;

    void show(const ToolbarSource& source);
    void hide();
    void updateFileDragHover(const QPointF& screenPoint);
    bool isFileDropTarget(const QPointF& screenPoint) const;

    void presenterDidSelectAction(const QString& actionIdentifier, const std::optional<QUuid>& interactionID) override;
    void presenterDidDropFiles(const QString& actionIdentifier, const FileDragResourcePayload& payload,
                               const std::optional<QPointF>& dropPoint,
                               const std::optional<QUuid>& interactionID) override;
    void presenterDidRequestDismiss() override;

    ToolbarPresenter* currentPresenter() const { return m_currentPresenter.get(); }
    const std::optional<TextContent>& currentContent() const { return m_currentContent; }
    const std::optional<QPointF>& currentFileDragActionPoint() const { return m_currentFileDragActionPoint; }

private:
    static QCoro::Task<void> runShowTask(ToolbarCoordinator* self, std::weak_ptr<bool> alive, ToolbarSource source,
                                         std::stop_token token);
    void present(const ToolbarSource& source, const TextContent& content, const QList<QuivyxActionPtr>& actions);
    void ensurePresenter();

    ToolbarCoordinatorServices m_services;
    std::unique_ptr<ToolbarPresenter> m_currentPresenter;
    std::optional<TextContent> m_currentContent;
    std::optional<QPointF> m_currentFileDragActionPoint;
    std::shared_ptr<CancellationSource> m_showTask;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
