#pragma once

#include "feedback/model/CompressionTaskEvent.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class AdaptiveGlassEffectView;
class CompressionProgressCardView;

// One run shown by a panel.
struct CompressionProgressSession {
    QUuid interactionID;
    QString actionIdentifier;
    CompressionTaskEventPtr latestEvent;  // null while only the placeholder exists
    QList<CompressionBatchItem> placeholderItems;
    qint64 lastUpdatedSequence = 0;

    bool isActive() const { return !latestEvent || !isFinal(latestEvent->phase); }
};

// A floating panel that never takes focus, above other windows on every desktop; its object name
// is "toolbar.progress.panel." and its kind. A left press that no view inside takes (the card's
// text, bars and background) drags the panel until the button is released.
class CompressionProgressPanel : public QWidget {
    Q_OBJECT
public:
    CompressionProgressPanel(CompressionTaskKind kind, CompressionProgressCardView* card);
    bool canBecomeKeyWindow() const { return false; }
    bool canBecomeMainWindow() const { return false; }
    AdaptiveGlassEffectView* glassView() const { return m_glassView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AdaptiveGlassEffectView* m_glassView;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// The panel of one task kind: one card combining every run of the kind since the panel last
// appeared; dismissed a few seconds after all of them ended, unless the pointer rests on it.
class CompressionKindProgressWindowController : public QObject {
    Q_OBJECT
public:
    CompressionKindProgressWindowController(CompressionTaskKind kind, std::function<void()> onVisibilityChanged);
    ~CompressionKindProgressWindowController() override;

    void beginPlaceholderSession(const QString& actionIdentifier, const QUuid& interactionID);
    void applyEvent(const CompressionTaskEventPtr& event);

    CompressionTaskKind kind() const { return m_kind; }
    CompressionProgressPanel* panel() const { return m_panel; }
    CompressionProgressCardView* cardView() const { return m_cardView; }
    const CompressionTaskEvent* latestAggregateEvent() const
    {
        return m_latestAggregateEvent ? &*m_latestAggregateEvent : nullptr;
    }
    bool hasPendingDismissal() const { return m_pendingDismissWorkItem != 0; }
    QSize panelSize() const;

    // The combined event of the sessions and whether every run ended; none without sessions.
    struct Combined {
        CompressionTaskEvent event;
        bool allFinal = false;
    };
    static std::optional<Combined> combinedEvent(CompressionTaskKind kind,
                                                 const QHash<QUuid, CompressionProgressSession>& sessions,
                                                 const QList<QUuid>& sessionOrder);
    static QString placeholderTitle(const QString& actionIdentifier);
    static QString preparingText(const QString& actionIdentifier);

    void handleFileAction(CompressionFileTaskActionKind action);

private:
    void ensurePanel();
    void cancelDismissal();
    void scheduleDismissal();
    void refreshCard();
    void showPanel();
    void resetAndHide();
    void revealTargets();
    void undoMoves();

    CompressionTaskKind m_kind;
    QPointer<CompressionProgressPanel> m_panel;
    CompressionProgressCardView* m_cardView;
    QHash<QUuid, CompressionProgressSession> m_sessions;
    QList<QUuid> m_sessionOrder;
    Scheduler::Handle m_pendingDismissWorkItem = 0;
    std::function<void()> m_onVisibilityChanged;
    qint64 m_updateSequence = 0;
    std::optional<CompressionTaskEvent> m_latestAggregateEvent;
};

// The per-kind progress panels: follows the file-task change events and stacks the visible
// panels at the top right of the main screen.
class CompressionProgressWindowController : public QObject {
    Q_OBJECT
public:
    static CompressionProgressWindowController& shared();
    CompressionProgressWindowController();
    ~CompressionProgressWindowController() override;

    CompressionKindProgressWindowController& kindWindowController(CompressionTaskKind kind);
    void layoutWindows();
    // The visible frame the panels stack in (Cocoa coordinates).
    static QRectF panelVisibleFrame();

private:
    void handleCompressionTaskChange(const Notification& notification);
    std::map<CompressionTaskKind, std::unique_ptr<CompressionKindProgressWindowController>> m_windowsByKind;
    NotificationObservation m_observation;
};
