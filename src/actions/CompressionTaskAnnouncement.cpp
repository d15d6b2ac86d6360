#include "actions/CompressionTaskAnnouncement.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"

void postCompressionTaskDidChange(std::shared_ptr<const void> event)
{
    auto post = [event] {
        NotificationCenter::defaultCenter().post(Notification{compressionTaskDidChangeNotification, event.get(), {}});
    };
    if (MainQueue::isCurrent())
        post();
    else
        MainQueue::async(post);
}
