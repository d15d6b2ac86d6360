#include "feedback/CompressionProgressWindowController.h"

#include "feedback/CompressionProgressCardView.h"
#include "feedback/FileMoveJournal.h"
#include "files/SandboxFileAccessManager.h"
#include "foundation/Localization.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/Appearance.h"
#include "ui/KitWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLayout>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>

// --- Panel ---

CompressionProgressPanel::CompressionProgressPanel(CompressionTaskKind kind, CompressionProgressCardView* card)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("toolbar.progress.panel.") + toString(kind));
    const QSize initial = kind == CompressionTaskKind::fileOperation ? QSize(428, 320) : QSize(320, 220);
    resize(initial);
    AdaptiveGlassConfiguration glass;
    glass.kind = AdaptiveGlassSurfaceKind::panel;
    glass.cornerRadius = 12;
    glass.tintColor = SystemColors::withAlpha(AppearanceManager::accentColor(), 0.08);
    glass.fallbackTintOpacity = 0.1;
    m_glassView = new AdaptiveGlassEffectView(glass);
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_glassView, 0, 0);
    auto* inner = new QGridLayout(m_glassView->contentHostView());
    inner->setContentsMargins(8, 8, 8, 8);
    inner->addWidget(card, 0, 0);
    KitWindows::applySurfaceShape(this, 12);
}

void CompressionProgressPanel::paintEvent(QPaintEvent*)
{
    KitWindows::paintOpaqueSurface(this);
}

void CompressionProgressPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    KitWindows::applySurfaceShape(this, 12);
}

// Presses and moves that the card's views ignore travel up to the panel, so its whole background
// is a drag handle while buttons keep their clicks.
void CompressionProgressPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - pos();
    event->accept();
}

void CompressionProgressPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
}

void CompressionProgressPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    event->accept();
}

// --- Per-kind controller ---

CompressionKindProgressWindowController::CompressionKindProgressWindowController(
    CompressionTaskKind kind, std::function<void()> onVisibilityChanged)
    : m_kind(kind), m_cardView(new CompressionProgressCardView), m_onVisibilityChanged(std::move(onVisibilityChanged))
{
    QPointer<CompressionKindProgressWindowController> weak(this);
    m_cardView->onHoverChanged = [weak](bool hovering) {
        if (!weak) return;
        if (hovering)
            weak->cancelDismissal();
        else if (weak->m_cardView->shouldAutoDismissAfterHoverExit)
            weak->scheduleDismissal();
    };
    m_cardView->onFileActionRequested = [weak](CompressionFileTaskActionKind action) {
        if (weak) weak->handleFileAction(action);
    };
}

CompressionKindProgressWindowController::~CompressionKindProgressWindowController()
{
    cancelDismissal();
    if (m_panel)
        delete m_panel.data();
    else
        delete m_cardView;
}

QString CompressionKindProgressWindowController::placeholderTitle(const QString& id)
{
    if (id == pluginFileOperationActionIdentifier) return localized("File Processing");
    if (id == QLatin1String("com.Quivyx.actions.convert_image_format")) return localized("Image Conversion");
    if (id == QLatin1String("com.Quivyx.actions.remove_image_background")) return localized("Image Background Removal");
    if (id == QLatin1String("com.Quivyx.actions.compress_video")) return localized("Video Compression");
    return localized("Image Compression");
}

QString CompressionKindProgressWindowController::preparingText(const QString& id)
{
    if (id == QLatin1String("com.Quivyx.actions.remove_image_background"))
        return localized("Preparing background removal...");
    if (id == QLatin1String("com.Quivyx.actions.convert_image_format")) return localized("Preparing image conversion…");
    if (id == QLatin1String("com.Quivyx.actions.compress_video")) return localized("Preparing video…");
    return localized("Preparing image…");
}

void CompressionKindProgressWindowController::ensurePanel()
{
    if (!m_panel) m_panel = new CompressionProgressPanel(m_kind, m_cardView);
}

void CompressionKindProgressWindowController::cancelDismissal()
{
    if (m_pendingDismissWorkItem) Scheduler::shared().cancel(m_pendingDismissWorkItem);
    m_pendingDismissWorkItem = 0;
}

void CompressionKindProgressWindowController::scheduleDismissal()
{
    cancelDismissal();
    if (m_cardView->isHovering()) return;
    QPointer<CompressionKindProgressWindowController> weak(this);
    m_pendingDismissWorkItem =
        Scheduler::shared().after(std::chrono::seconds(m_kind == CompressionTaskKind::fileOperation ? 4 : 2), [weak] {
            if (!weak) return;
            weak->m_pendingDismissWorkItem = 0;
            weak->resetAndHide();
        });
}

void CompressionKindProgressWindowController::beginPlaceholderSession(const QString& actionIdentifier,
                                                                      const QUuid& interactionID)
{
    ensurePanel();
    cancelDismissal();
    ++m_updateSequence;
    CompressionBatchItem placeholder;
    placeholder.sourceFileName = placeholderTitle(actionIdentifier);
    m_sessions.insert(interactionID, CompressionProgressSession{
                                         interactionID, actionIdentifier, nullptr, {placeholder}, m_updateSequence});
    if (!m_sessionOrder.contains(interactionID)) m_sessionOrder << interactionID;
    refreshCard();
    showPanel();
}

void CompressionKindProgressWindowController::applyEvent(const CompressionTaskEventPtr& event)
{
    if (!event || !event->interactionID) return;
    ensurePanel();
    cancelDismissal();
    ++m_updateSequence;
    const QUuid id = *event->interactionID;
    const QList<CompressionBatchItem> placeholders = m_sessions.value(id).placeholderItems;
    m_sessions.insert(id,
                      CompressionProgressSession{id, event->actionIdentifier, event, placeholders, m_updateSequence});
    if (!m_sessionOrder.contains(id)) m_sessionOrder << id;
    refreshCard();
    showPanel();
    const auto combined = combinedEvent(m_kind, m_sessions, m_sessionOrder);
    if (combined && combined->allFinal) scheduleDismissal();
}

std::optional<CompressionKindProgressWindowController::Combined> CompressionKindProgressWindowController::combinedEvent(
    CompressionTaskKind kind, const QHash<QUuid, CompressionProgressSession>& sessions,
    const QList<QUuid>& sessionOrder)
{
    QList<const CompressionProgressSession*> ordered;
    for (const QUuid& id : sessionOrder) {
        auto it = sessions.constFind(id);
        if (it != sessions.constEnd()) ordered << &*it;
    }
    if (ordered.isEmpty()) return std::nullopt;

    const CompressionProgressSession* primary = nullptr;
    for (const CompressionProgressSession* s : ordered)
        if (s->isActive() && (!primary || s->lastUpdatedSequence > primary->lastUpdatedSequence)) primary = s;
    const CompressionProgressSession* last = ordered.last();

    QList<CompressionBatchItem> items;
    for (const CompressionProgressSession* s : ordered)
        items +=
            s->latestEvent && !s->latestEvent->batchItems.isEmpty() ? s->latestEvent->batchItems : s->placeholderItems;
    qint64 completed = 0, skipped = 0, failed = 0;
    for (const CompressionBatchItem& item : items) {
        if (item.status == CompressionBatchItemStatus::completed) ++completed;
        if (item.status == CompressionBatchItemStatus::skipped || item.status == CompressionBatchItemStatus::conflicted)
            ++skipped;
        if (item.status == CompressionBatchItemStatus::failed) ++failed;
    }
    const bool allFinal = std::all_of(ordered.begin(), ordered.end(), [](const CompressionProgressSession* s) {
        return s->latestEvent && isFinal(s->latestEvent->phase);
    });
    qint64 input = 0, output = 0;
    bool contributed = false;
    for (const CompressionProgressSession* s : ordered) {
        const CompressionTaskEventPtr& e = s->latestEvent;
        if (e && e->phase == CompressionTaskPhase::completed && e->inputBytes && e->outputBytes) {
            input += *e->inputBytes;
            output += *e->outputBytes;
            contributed = true;
        }
    }

    CompressionTaskEvent c;
    const CompressionProgressSession* lead = primary ? primary : last;
    c.interactionID = lead->interactionID;
    c.actionIdentifier = lead->actionIdentifier;
    c.kind = kind;
    c.phase = !allFinal       ? CompressionTaskPhase::progress
              : completed > 0 ? CompressionTaskPhase::completed
                              : CompressionTaskPhase::failed;
    double progressSum = 0;
    for (const CompressionProgressSession* s : ordered) progressSum += s->latestEvent ? s->latestEvent->progress : 0.02;
    c.progress = std::clamp(progressSum / double(ordered.size()), 0.0, 1.0);
    if (primary && primary->latestEvent)
        c.fileName = primary->latestEvent->fileName;
    else if (last->latestEvent)
        c.fileName = last->latestEvent->fileName;
    else
        c.fileName = placeholderTitle(c.actionIdentifier);

    const bool files = kind == CompressionTaskKind::fileOperation;
    if (primary && primary->latestEvent && primary->latestEvent->headlineText) {
        c.headlineText = primary->latestEvent->headlineText;
    } else if (last->latestEvent && last->latestEvent->headlineText) {
        c.headlineText = last->latestEvent->headlineText;
    } else {
        switch (c.phase) {
        case CompressionTaskPhase::started:
        case CompressionTaskPhase::progress:
            c.headlineText = files ? localized("Processing files…") : localized("Compressing...");
            break;
        case CompressionTaskPhase::completed:
            c.headlineText = !files       ? localized("Compression complete")
                             : failed > 0 ? localized("File task complete with issues")
                                          : localized("File task complete");
            break;
        case CompressionTaskPhase::failed:
            c.headlineText = files ? localized("File task failed") : localized("Failed");
            break;
        }
    }
    if (primary)
        c.detailText =
            primary->latestEvent ? primary->latestEvent->detailText : preparingText(primary->actionIdentifier);
    else if (last->latestEvent)
        c.detailText = last->latestEvent->detailText;

    c.totalCount = std::max<qint64>(items.size(), 1);
    c.completedCount = std::clamp<qint64>(completed, 0, c.totalCount);
    c.skippedCount = skipped;
    if (contributed) {
        c.inputBytes = input;
        c.outputBytes = output;
        if (input > 0) c.savedRatio = double(input - output) / double(input);
    }
    if (failed > 0) c.errorMessage = localized("Some items failed");

    const CompressionTaskEvent* details = primary && primary->latestEvent ? primary->latestEvent.get()
                                          : last->latestEvent             ? last->latestEvent.get()
                                                                          : nullptr;
    if (details) {
        c.activityLogs = details->activityLogs;
        c.activityEntries = details->activityEntries;
        c.summaryChips = details->summaryChips;
        c.failureGroups = details->failureGroups;
        c.sectionTitles = details->sectionTitles;
        c.actionButtons = details->actionButtons;
        c.targetDirectoryPaths = details->targetDirectoryPaths;
        c.undoOperations = details->undoOperations;
        c.pluginIdentifier = details->pluginIdentifier;
    }
    c.batchItems = items;
    return Combined{c, allFinal};
}

void CompressionKindProgressWindowController::refreshCard()
{
    const auto combined = combinedEvent(m_kind, m_sessions, m_sessionOrder);
    if (!combined) {
        m_latestAggregateEvent.reset();
        m_cardView->reset();
        if (m_panel) m_panel->hide();
        return;
    }
    m_latestAggregateEvent = combined->event;
    m_cardView->apply(combined->event);
}

QSize CompressionKindProgressWindowController::panelSize() const
{
    QLayout* layout = m_cardView->layout();
    if (layout) layout->activate();
    if (m_kind == CompressionTaskKind::fileOperation) {
        const int cardWidth = 428 - 16;
        const int h = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth)
                                                            : m_cardView->sizeHint().height();
        return {428, std::clamp(h + 16, 260, 620)};
    }
    const QSize fitting = m_cardView->sizeHint();
    const int width = std::max(fitting.width() + 16, 300);
    const int h = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width - 16) : fitting.height();
    return {width, std::clamp(h + 16, 180, 420)};
}

void CompressionKindProgressWindowController::showPanel()
{
    if (!m_panel) return;
    const QSize size = panelSize();
    if (m_panel->isVisible()) {
        const QRectF frame = KitWindows::frameInCocoa(m_panel);
        m_panel->resize(size);
        KitWindows::setFrameOriginFromCocoa(m_panel, frame.x(), frame.y());
    } else {
        const QRectF vf = CompressionProgressWindowController::panelVisibleFrame();
        m_panel->resize(size);
        KitWindows::setFrameOriginFromCocoa(m_panel, vf.right() - size.width() - 20, vf.bottom() - size.height() - 20);
    }
    m_panel->show();
    m_panel->raise();
    KitWindows::showOnAllDesktops(m_panel);
    if (m_onVisibilityChanged) m_onVisibilityChanged();
}

void CompressionKindProgressWindowController::resetAndHide()
{
    cancelDismissal();
    m_sessions.clear();
    m_sessionOrder.clear();
    m_latestAggregateEvent.reset();
    m_cardView->shouldAutoDismissAfterHoverExit = false;
    m_cardView->reset();
    if (m_panel) m_panel->hide();
    if (m_onVisibilityChanged) m_onVisibilityChanged();
}

void CompressionKindProgressWindowController::handleFileAction(CompressionFileTaskActionKind action)
{
    if (m_kind != CompressionTaskKind::fileOperation || !m_latestAggregateEvent) return;
    if (action == CompressionFileTaskActionKind::revealTargets)
        revealTargets();
    else
        undoMoves();
}

void CompressionKindProgressWindowController::revealTargets()
{
    QList<QUrl> urls;
    for (const QString& path : m_latestAggregateEvent->targetDirectoryPaths)
        urls << QUrl::fromLocalFile(QDir::cleanPath(path));
    if (urls.isEmpty()) return;
    if (Workspace* workspace = Platform::current().workspace) workspace->activateFileViewerSelecting(urls);
}

void CompressionKindProgressWindowController::undoMoves()
{
    const QList<CompressionFileTaskUndoOperation> operations = m_latestAggregateEvent->undoOperations;
    SandboxFileAccessManager& access = SandboxFileAccessManager::shared();
    for (auto it = operations.crbegin(); it != operations.crend(); ++it) {
        const QString source = QDir::cleanPath(it->sourcePath);
        const QString destination = QDir::cleanPath(it->destinationPath);
        if (!QDir::isAbsolutePath(source) || !QDir::isAbsolutePath(destination)) continue;
        if (!FileMoveJournal::identity(destination)) continue;
        if (FileMoveJournal::identity(source)) continue;  // nothing is overwritten
        // Only a move this process made and journaled, of the very file now at the destination, by
        // the plug-in whose card this is (checked again now).
        if (!FileMoveJournal::shared().mayUndo(source, destination, m_latestAggregateEvent->pluginIdentifier)) continue;
        const QString sourceFolder = QFileInfo(source).path();
        const QString destinationFolder = QFileInfo(destination).path();
        auto moveBack = [&]() {
            if (!QFileInfo::exists(sourceFolder) && !QDir().mkpath(sourceFolder)) return;
            if (QDir().rename(destination, source)) FileMoveJournal::shared().forgetMove(source, destination);
        };
        try {
            access.withSecurityScopedAccess(QUrl::fromLocalFile(destinationFolder), [&](const QUrl&) {
                if (sourceFolder != destinationFolder)
                    access.withSecurityScopedAccess(QUrl::fromLocalFile(sourceFolder),
                                                    [&](const QUrl&) { moveBack(); });
                else
                    moveBack();
            });
        } catch (...) {
            // This one operation is abandoned; the others are still tried.
        }
    }
}

// --- Shared controller ---

CompressionProgressWindowController& CompressionProgressWindowController::shared()
{
    static CompressionProgressWindowController* instance = new CompressionProgressWindowController;
    return *instance;
}

CompressionProgressWindowController::CompressionProgressWindowController()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_observation = NotificationObservation(
        center, center.addObserver(compressionTaskDidChangeNotificationName,
                                   [this](const Notification& n) { handleCompressionTaskChange(n); }));
}

CompressionProgressWindowController::~CompressionProgressWindowController() = default;

CompressionKindProgressWindowController& CompressionProgressWindowController::kindWindowController(
    CompressionTaskKind kind)
{
    auto it = m_windowsByKind.find(kind);
    if (it == m_windowsByKind.end()) {
        QPointer<CompressionProgressWindowController> weak(this);
        it = m_windowsByKind
                 .emplace(kind, std::make_unique<CompressionKindProgressWindowController>(kind,
                                                                                          [weak] {
                                                                                              if (weak)
                                                                                                  weak->layoutWindows();
                                                                                          }))
                 .first;
    }
    return *it->second;
}

QRectF CompressionProgressWindowController::panelVisibleFrame()
{
    if (WindowServer* server = Platform::current().windowServer) {
        const QList<ScreenInfo> screens = server->screens();
        if (!screens.isEmpty()) return screens.first().visibleFrame;
    }
    return QRectF(0, 0, 1280, 800);
}

void CompressionProgressWindowController::layoutWindows()
{
    QList<CompressionKindProgressWindowController*> visible;
    for (auto& [kind, controller] : m_windowsByKind)
        if (controller->panel() && controller->panel()->isVisible()) visible << controller.get();
    std::sort(visible.begin(), visible.end(),
              [](auto* a, auto* b) { return toString(a->kind()) < toString(b->kind()); });
    if (visible.isEmpty()) return;
    const QRectF vf = panelVisibleFrame();
    double top = vf.bottom() - 20;
    for (CompressionKindProgressWindowController* controller : visible) {
        const QSize size = controller->panelSize();
        const double x = vf.right() - size.width() - 20;
        const double y = top - size.height();
        controller->panel()->resize(size);
        KitWindows::setFrameOriginFromCocoa(controller->panel(), x, y);
        controller->panel()->raise();
        top = y - 12;
    }
}

void CompressionProgressWindowController::handleCompressionTaskChange(const Notification& notification)
{
    const CompressionTaskEventPtr event = compressionTaskEvent(notification);
    if (!event || !event->interactionID) return;
    kindWindowController(event->kind).applyEvent(event);
    layoutWindows();
}
