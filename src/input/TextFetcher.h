#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "access/AXMenuCommandProbe.h"
#include "input/model/FetchResult.h"
#include "input/model/SelectionGestureType.h"

class AXManager;

// The first stage of reading a selection: what the frontmost application's focused element has
// selected, through the accessibility interface; when that gives nothing, how the selection can be
// copied instead.
class TextFetcher {
public:
    // What the fetch reads from outside; absent members take the shared services.
    struct Dependencies {
        AXManager* ax = nullptr;
        std::function<bool()> isTrusted;
        std::function<QCoro::Task<AXEditCommandAvailability>(qint32 pid)> editCommandAvailability;
    };

    TextFetcher();
    explicit TextFetcher(Dependencies dependencies);

    // Main thread. The result with the frontmost application's bundle identifier; never fails.
    QCoro::Task<std::pair<FetchResult, std::optional<QString>>> fetchCurrentSelection(SelectionGestureType gesture);

private:
    QCoro::Task<std::optional<FetchResult>> readAccessibilitySelection(SelectionGestureType gesture);

    Dependencies m_dependencies;
};
