#pragma once

#include <memory>

#include "feedback/model/CompressionTaskEvent.h"

// The file tasks of the image, video and plug-in actions announce each change; the progress
// windows listen on the main thread.
inline const QString compressionTaskDidChangeNotification = compressionTaskDidChangeNotificationName;

// Posts any object under the change's name, as the typed post does. Only events posted through
// postCompressionTaskDidChange(CompressionTaskEventPtr) are recognised by the progress windows.
void postCompressionTaskDidChange(std::shared_ptr<const void> event);
