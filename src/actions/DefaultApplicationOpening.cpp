#include "actions/DefaultApplicationOpening.h"

#include "actions/QuivyxAction.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <coroutine>
#include <memory>
#include <optional>

namespace {
// Trivially destructible (see foundation/Async.h); the answers go to the awaiting frame. The last
// answer may resume the coroutine inside await_suspend, so nothing of the awaiter is touched after
// the last open has been asked for.
struct OpeningAwaiter {
    Workspace* workspace;
    const QList<QUrl>* urls;
    QList<std::optional<QString>>* failures;
    bool await_ready() const { return urls->isEmpty(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        Workspace* const desktop = workspace;
        const QList<QUrl> list = *urls;
        QList<std::optional<QString>>* const answers = failures;
        answers->resize(list.size());
        auto left = std::make_shared<qsizetype>(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            desktop->openURL(list[i], [answers, left, i, h](std::optional<QString> failure) {
                (*answers)[i] = std::move(failure);
                if (--*left == 0) h.resume();
            });
        }
    }
    void await_resume() const {}
};
}  // namespace

QCoro::Task<void> openInDefaultApplications(QList<QUrl> urls)
{
    Workspace* workspace = Platform::current().workspace;
    if (!workspace || urls.isEmpty()) co_return;
    QList<std::optional<QString>> failures;
    co_await OpeningAwaiter{workspace, &urls, &failures};
    for (const std::optional<QString>& failure : failures)
        if (failure) throw ActionFailure(*failure);
}
