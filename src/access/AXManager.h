#pragma once

#include "access/AXMenuCommandProbe.h"
#include "access/AccessUIElement.h"
#include "access/EditableTextInputDetection.h"
#include "platform/InputMonitor.h"
#include "platform/Workspace.h"

#include <QPointF>
#include <QRectF>
#include <QSet>

#include <mutex>
#include <optional>

struct ClipboardHistoryPasteTarget {
    RunningApplication application;
    std::optional<AccessUIElementPtr> focusedTextElement;
};

// The one way into other applications' accessibility trees: the element under a point, the
// selected text with its cut and paste abilities, editable targets, window frames and paste
// targets. Points are screen points with the origin at the bottom left.
class AXManager {
public:
    struct SelectedText {
        QString text;
        bool canCut = false;
        bool canPaste = false;
    };
    // No text could be read.
    class NoValueError : public QuivyxError {
    public:
        NoValueError() : QuivyxError(QStringLiteral("AXManagerError"), 0, QStringLiteral("noValue")) {}
    };

    static AXManager& shared();
    AXManager();
    virtual ~AXManager();

    static bool isSandboxed();

    virtual AccessUIElement& systemWideElement();
    void startMouseDownMonitor();
    virtual bool isIgnoredElementAtPoint(const QPointF& point);
    // Fails with NoValueError. The Edit-menu availability is asked of the probe's actor.
    virtual QCoro::Task<SelectedText> selectedText(QPointF point, bool useFocusedElement);
    virtual void enableElectronAccessibilityIfNeeded(const std::optional<RunningApplication>& application);
    virtual TargetAssessment assessEditableTargetAtPoint(const QPointF& point, bool useFocusedElement);
    virtual std::optional<AccessUIElementPtr> elementAtPointer(const QPointF& point);
    virtual std::optional<AccessUIElementPtr> focusedEditableElement(const RunningApplication& application);
    virtual bool isPointInFocusedEditableElement(const RunningApplication& application, const QPointF& point);
    virtual QList<AccessUIElementPtr> focusedElementCandidates(const RunningApplication& application);
    bool frontmostAppHasFocusedTextElement();
    std::optional<QRectF> frontmostWindowFrame();
    // The focused text input is found on the Edit-menu probe's actor, after any search in progress.
    QCoro::Task<ClipboardHistoryPasteTarget> capturePasteTarget(RunningApplication application);
    bool restorePasteTargetFocus(const RunningApplication& application,
                                 const std::optional<AccessUIElementPtr>& element);

    static std::pair<bool, bool> editCapabilities(AXCommandAvailability cut, AXCommandAvailability paste,
                                                  TargetAssessment assessment, bool allowsIndeterminate);

    // Edit-menu entry points, run on the probe's actor; a sandboxed run answers at once without it.
    static QCoro::Task<AXEditCommandAvailability> editCommandAvailability(qint32 pid);
    // A fresh search (not kept for later presses), then the press. Both presses are refused,
    // without touching the application, where no synthetic edit command may go.
    static QCoro::Task<MenuCommandPressResult> performEditMenuCommand(SystemMenuItem command, qint32 pid);
    static QCoro::Task<MenuCommandPressResult> performPreflightedEditMenuCommand(SystemMenuItem command, qint32 pid);

    static const QSet<QString>& ignoredElementRoles();

private:
    std::optional<QPointF> toDisplayPoint(const QPointF& point) const;
    bool frontmostFocusTest();
    bool isOwnApplication(const RunningApplication& application) const;

    std::mutex m_electronLock;
    QSet<qint32> m_electronAttemptedPIDs;
    std::optional<InputMonitor::Token> m_mouseDownMonitor;
    std::once_flag m_systemWideOnce;
    std::unique_ptr<AccessUIElement> m_systemWide;
};
