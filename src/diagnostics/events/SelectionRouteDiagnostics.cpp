#include "diagnostics/events/SelectionRouteDiagnostics.h"

#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"
#include "diagnostics/events/RouteLogging.h"

using namespace DiagnosticFormat;

namespace {
using RouteLogging::logRoute;
using RouteLogging::logSelection;
void logFixed(const char* text)
{
    logSelection([text] { return QString::fromUtf8(text); });
}
}  // namespace

QString SelectionRouteDiagnostics::gestureMessage(const char* prefix, const SelectionGestureType& gesture)
{
    return QString::fromUtf8(prefix) + gesture.description();
}

QString SelectionRouteDiagnostics::fastPathStateMessage(bool used, bool disabledGestureBypass, double debounceSeconds)
{
    return QStringLiteral("STANDARD fastPath state used=") + boolText(used) +
           QStringLiteral(" disabledGestureBypass=") + boolText(disabledGestureBypass) +
           QStringLiteral(" debounceMs=") + QString::number(milliseconds(debounceSeconds));
}

QString SelectionRouteDiagnostics::optionalContent(const std::optional<TextContent>& content)
{
    return content ? content->diagnosticDescription() : QStringLiteral("nil");
}

void SelectionRouteDiagnostics::gestureIgnoredDuringFileDrag()
{
    logRoute([] { return QStringLiteral("Selection gesture ignored because a file drag trigger session is active."); });
}

void SelectionRouteDiagnostics::callbackReceived(const SelectionGestureType& gesture)
{
    logRoute([=] { return gestureMessage("STANDARD callback received gesture=", gesture); });
}

void SelectionRouteDiagnostics::handlingStarted(const SelectionGestureType& gesture)
{
    logRoute([=] { return gestureMessage("STANDARD handling started gesture=", gesture); });
}

void SelectionRouteDiagnostics::abortedWindowFrameChangedBeforeDebounce(const QRectF& initial, const QRectF& current)
{
    logRoute([=] {
        return QStringLiteral("STANDARD aborted reason=window-frame-changed-before-debounce initial=") + rect(initial) +
               QStringLiteral(" current=") + rect(current);
    });
}

void SelectionRouteDiagnostics::fastPathState(bool used, bool disabledGestureBypass, double debounceSeconds)
{
    logRoute([=] { return fastPathStateMessage(used, disabledGestureBypass, debounceSeconds); });
}

void SelectionRouteDiagnostics::preliminaryTextFetchingPasteboard(const TextContent& preliminary)
{
    logSelection([=] {
        return QStringLiteral("Preliminary AX text found; fetching pasteboard to classify final selection. ") +
               preliminary.diagnosticDescription();
    });
}

void SelectionRouteDiagnostics::usingPasteboardContent(const TextContent& copied)
{
    logSelection([=] {
        return QStringLiteral("Using pasteboard content as final selection. preliminary=text copied=") +
               copied.diagnosticDescription();
    });
}

void SelectionRouteDiagnostics::pasteboardHadNothingUsingPreliminary(const TextContent& preliminary)
{
    logSelection([=] {
        return QStringLiteral("Pasteboard final fetch returned no triggerable content; using preliminary AX text. ") +
               preliminary.diagnosticDescription();
    });
}

void SelectionRouteDiagnostics::preliminaryAllowsCopy()
{
    logFixed("Preliminary result allows copy; fetching pasteboard for final classification.");
}

void SelectionRouteDiagnostics::preliminaryIsFileSelection()
{
    logFixed("Preliminary result is fileSelection; fetching pasteboard with Command-C.");
}

void SelectionRouteDiagnostics::fileSelectionFallbackReturned(const std::optional<TextContent>& content)
{
    logSelection([=] {
        return QStringLiteral("Command-C fallback for fileSelection returned ") + optionalContent(content) +
               QLatin1Char('.');
    });
}

void SelectionRouteDiagnostics::preliminaryRequiresCommandC()
{
    logFixed("Preliminary result requires Command-C fallback; fetching pasteboard for final classification.");
}

void SelectionRouteDiagnostics::commandCFallbackReturned(const std::optional<TextContent>& content)
{
    logSelection(
        [=] { return QStringLiteral("Command-C fallback returned ") + optionalContent(content) + QLatin1Char('.'); });
}

void SelectionRouteDiagnostics::preliminaryHasNoSelection()
{
    logFixed("Preliminary result has no selection; no final classification.");
}

void SelectionRouteDiagnostics::fetchingViaCommandCSandboxed()
{
    logFixed("Fetching pasteboard selection via Command-C because app is sandboxed.");
}

void SelectionRouteDiagnostics::fetchedViaMenuBarCopy(const TextContent& copied)
{
    logSelection([=] {
        return QStringLiteral("Fetched pasteboard selection via menu bar copy. ") + copied.diagnosticDescription();
    });
}

void SelectionRouteDiagnostics::fetchedViaCommandC(const TextContent& copied)
{
    logSelection([=] {
        return QStringLiteral("Fetched pasteboard selection via Command-C. ") + copied.diagnosticDescription();
    });
}

void SelectionRouteDiagnostics::commandCFetchReturnedNil()
{
    logFixed("Command-C pasteboard fetch returned nil.");
}
