#pragma once

#include <QList>

#include "actions/QuivyxAction.h"
#include "platform/Pasteboard.h"

inline const QString pasteActionIdentifier = QStringLiteral("com.Quivyx.actions.paste");

// Puts what is on the pasteboard into the application the selection was made in.
class PasteAction : public QuivyxAction {
public:
    static constexpr double activationDelay = 0.09;

    QString identifier() const override { return pasteActionIdentifier; }
    QString title() const override;
    std::optional<QString> iconName() const override { return QStringLiteral("doc.on.clipboard"); }
    QString actionDescription() const override;
    QCoro::Task<void> perform(ActionContext context) override;
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override;

    // Brings the running application with that identifier forward; false when none was.
    static bool activateSourceApplication(const std::optional<QString>& bundleIdentifier);
    // What a paste would insert, for the paste button's hint, from the pasteboard's items (read
    // off the main thread by the caller: another owner may be slow to answer).
    static QString clipboardPreviewText(const QList<PasteboardItem>& items);
    // The same for the general pasteboard, read on a worker thread; resumes on the main thread.
    static QCoro::Task<QString> clipboardPreviewText();
};
