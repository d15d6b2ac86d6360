#include "feedback/model/CompressionTaskEvent.h"

#include "actions/model/BuiltInActionCloneConfig.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"

#include <QHash>

#include <mutex>

namespace {
// The events being posted right now, by address: the notification's object is untyped, so an
// observer recognises an event only by finding it here.
struct CompressionTaskEventPosting {
    std::mutex mutex;
    QHash<const void*, CompressionTaskEventPtr> events;

    static CompressionTaskEventPosting& shared()
    {
        static CompressionTaskEventPosting posting;
        return posting;
    }
};
}  // namespace

std::optional<CompressionTaskKind> compressionTaskKindForAction(const QString& actionIdentifier)
{
    const QString base = CloneRegistry::resolve(actionIdentifier);
    if (base == QLatin1String("com.Quivyx.actions.compress_image") ||
        base == QLatin1String("com.Quivyx.actions.convert_image_format") ||
        base == QLatin1String("com.Quivyx.actions.remove_image_background"))
        return CompressionTaskKind::image;
    if (base == QLatin1String("com.Quivyx.actions.compress_video")) return CompressionTaskKind::video;
    return std::nullopt;
}

void postCompressionTaskDidChange(const CompressionTaskEventPtr& event)
{
    if (!event) return;
    auto post = [event] {
        auto& posting = CompressionTaskEventPosting::shared();
        {
            std::lock_guard lock(posting.mutex);
            posting.events.insert(event.get(), event);
        }
        struct Unregister {
            const void* key;
            ~Unregister()
            {
                auto& posting = CompressionTaskEventPosting::shared();
                std::lock_guard lock(posting.mutex);
                posting.events.remove(key);
            }
        } unregister{event.get()};
        NotificationCenter::defaultCenter().post(
            Notification{compressionTaskDidChangeNotificationName, event.get(), {}});
    };
    if (MainQueue::isCurrent())
        post();
    else
        MainQueue::async(post);
}

CompressionTaskEventPtr compressionTaskEvent(const Notification& notification)
{
    if (notification.name != compressionTaskDidChangeNotificationName || !notification.object) return nullptr;
    auto& posting = CompressionTaskEventPosting::shared();
    std::lock_guard lock(posting.mutex);
    return posting.events.value(notification.object);
}
