#include "access/SyntheticEditGuard.h"

#include "access/ToastPresenter.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "platform/KeyPoster.h"
#include "platform/Platform.h"

namespace SyntheticEditGuard {

bool allowsFocusedWindow()
{
    const KeyPoster* poster = Platform::current().keyPoster;
    return poster && !poster->isFocusedWindowTerminal();
}

QString refusalMessage()
{
    return localized("The content is on the clipboard. Terminals are never pasted into automatically.");
}

void showRefusal()
{
    MainQueue::async([message = refusalMessage()] {
        ToastPresenter::shared().showToast(ToastKind::info, std::nullopt, message, 2.0, NotificationPosition::topRight);
    });
}

}  // namespace SyntheticEditGuard
