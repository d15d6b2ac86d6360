#pragma once

#include "actions/QuivyxAction.h"
#include "clipboard/model/ClipboardHistoryItem.h"
#include "clipboard/model/CombinedPasteRecords.h"
#include "platform/Workspace.h"
#include "toolbar/ToolbarHintProviding.h"

#include <functional>
#include <memory>
#include <optional>

class SerialQueue;

inline const QString clipboardPasteToolbarActionPrefix = QStringLiteral("com.Quivyx.clipboardHistory.pasteAction.");

// A quick paste action as a toolbar item. Title, icon, description and hint come from the copy
// taken at creation; performing and availability look the action up again by id.
class ClipboardPasteToolbarAction : public QuivyxAction, public ToolbarHintProviding {
public:
    struct Services {
        std::function<std::optional<ClipboardHistoryCombinedPasteAction>(const QString& actionID,
                                                                         const std::optional<QString>& bundleID)>
            combinedPasteAction;
        std::function<std::optional<RunningApplication>(const std::optional<QString>& bundleID)> pasteTargetApplication;
        std::function<bool(const ClipboardHistoryCombinedPasteAction&, qint64, const std::optional<RunningApplication>&,
                           bool)>
            performCombinedPaste;
        // Read off the main thread, on the hint queue.
        std::function<QList<ClipboardHistoryItem>(const ClipboardHistoryCombinedPasteAction&)> candidateItems;
        std::function<ClipboardHistoryMixedCombinedPasteFileMode()> frontmostFileMode;
        SerialQueue* hintQueue = nullptr;
        static Services standard();
    };

    explicit ClipboardPasteToolbarAction(ClipboardHistoryCombinedPasteAction seedAction,
                                         Services services = Services::standard());

    QString identifier() const override { return clipboardPasteToolbarActionPrefix + m_actionID; }
    QString title() const override;
    std::optional<QString> iconName() const override;
    QString actionDescription() const override;
    QCoro::Task<void> perform(ActionContext context) override;
    // Also reads the preview from the history, off the main thread, while the toolbar waits for
    // its items' availability.
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;
    // The preview read by the last availability test; never reads the history itself.
    std::optional<QString> toolbarHint() const override { return *m_hint; }

    // What a combined paste of these newest-first candidates would write, or the files' names.
    static std::optional<QString> pastePreview(const ClipboardHistoryCombinedPasteAction& action,
                                               const QList<ClipboardHistoryItem>& candidates,
                                               ClipboardHistoryMixedCombinedPasteFileMode fileMode);
    static std::optional<RunningApplication> pasteTargetApplication(Workspace* workspace,
                                                                    const std::optional<QString>& bundleID);

private:
    QString m_actionID;
    ClipboardHistoryCombinedPasteAction m_seedAction;
    Services m_services;
    std::shared_ptr<std::optional<QString>> m_hint = std::make_shared<std::optional<QString>>();
};
