#pragma once

#include <QRectF>
#include <QString>

#include <optional>

#include "input/model/FetchResult.h"
#include "input/model/SelectionGestureType.h"
#include "input/model/TextContent.h"

// The start of the standard toolbar route and the selection fetch that several routes share:
// the final classification of a preliminary result and the pasteboard fetch. The content and
// result summaries are built only while a session is active.
class SelectionRouteDiagnostics {
public:
    // Start of the standard route ("StandardToolbarRoute").
    static void gestureIgnoredDuringFileDrag();
    static void callbackReceived(const SelectionGestureType& gesture);
    static void handlingStarted(const SelectionGestureType& gesture);
    static void abortedWindowFrameChangedBeforeDebounce(const QRectF& initial, const QRectF& current);
    // debounceSeconds: 0.025 with a fast path, else 0.1.
    static void fastPathState(bool used, bool disabledGestureBypass, double debounceSeconds);

    // Final classification ("SelectionDiagnostic").
    static void preliminaryTextFetchingPasteboard(const TextContent& preliminary);
    static void usingPasteboardContent(const TextContent& copied);
    static void pasteboardHadNothingUsingPreliminary(const TextContent& preliminary);
    static void preliminaryAllowsCopy();
    static void preliminaryIsFileSelection();
    static void fileSelectionFallbackReturned(const std::optional<TextContent>& content);
    static void preliminaryRequiresCommandC();
    static void commandCFallbackReturned(const std::optional<TextContent>& content);
    static void preliminaryHasNoSelection();

    // Pasteboard fetch ("SelectionDiagnostic").
    static void fetchingViaCommandCSandboxed();
    static void fetchedViaMenuBarCopy(const TextContent& copied);
    static void fetchedViaCommandC(const TextContent& copied);
    static void commandCFetchReturnedNil();

    static QString gestureMessage(const char* prefix, const SelectionGestureType& gesture);
    static QString fastPathStateMessage(bool used, bool disabledGestureBypass, double debounceSeconds);
    static QString optionalContent(const std::optional<TextContent>& content);
};
