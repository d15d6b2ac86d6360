#include "access/AXManager.h"

#include "access/AccessibilityManager.h"
#include "access/SyntheticEditGuard.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
Workspace* workspace()
{
    return Platform::current().workspace;
}
std::optional<RunningApplication> frontmost()
{
    Workspace* w = workspace();
    return w ? w->frontmostApplication() : std::nullopt;
}
bool terminated(const RunningApplication& app)
{
    Workspace* w = workspace();
    return app.processIdentifier < 0 || (w ? w->isTerminated(app) : app.isTerminated);
}
bool trusted()
{
    return AccessibilityManager::shared().isTrusted();
}

template <class T>
std::optional<T> quietly(const std::function<std::optional<T>()>& read)
{
    try {
        return read();
    } catch (const AccessError&) {
        return std::nullopt;
    }
}

// Electron applications on Linux ship their code beside the executable in resources/.
bool isElectronApplication(const RunningApplication& app)
{
    if (app.executablePath.isEmpty()) return false;
    const QDir folder = QFileInfo(app.executablePath).absoluteDir();
    return QFileInfo::exists(folder.filePath(QStringLiteral("resources/app.asar"))) ||
           QFileInfo::exists(folder.filePath(QStringLiteral("resources/electron.asar")));
}
}  // namespace

AXManager& AXManager::shared()
{
    static AXManager manager;
    return manager;
}

AXManager::AXManager() = default;

AXManager::~AXManager()
{
    if (m_mouseDownMonitor)
        if (InputMonitor* monitor = Platform::current().inputMonitor) monitor->removeMonitor(*m_mouseDownMonitor);
}

bool AXManager::isSandboxed()
{
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}

const QSet<QString>& AXManager::ignoredElementRoles()
{
    static const QSet<QString> roles{"AXToolbar", "AXButton",     "AXScrollBar", "AXDisclosureTriangle",
                                     "AXMenu",    "AXSplitGroup", "AXDockItem",  "AXMenuBarItem",
                                     "AXMenuBar"};
    return roles;
}

AccessUIElement& AXManager::systemWideElement()
{
    std::call_once(m_systemWideOnce, [this] {
        AccessibilityService* ax = AccessUIElement::service();
        m_systemWide = std::make_unique<AccessUIElement>(ax ? ax->systemWide() : AXElementRef());
    });
    return *m_systemWide;
}

bool AXManager::isOwnApplication(const RunningApplication& app) const
{
    if (app.processIdentifier == qint32(QCoreApplication::applicationPid())) return true;
    Workspace* w = workspace();
    std::optional<RunningApplication> own =
        w ? w->runningApplication(qint32(QCoreApplication::applicationPid())) : std::nullopt;
    return own && own->bundleIdentifier == app.bundleIdentifier;
}

std::optional<QPointF> AXManager::toDisplayPoint(const QPointF& point) const
{
    WindowServer* ws = Platform::current().windowServer;
    if (!ws) return std::nullopt;
    const QList<ScreenInfo> screens = ws->screens();
    if (screens.isEmpty()) return std::nullopt;
    return QPointF(point.x(), screens.first().frame.height() - point.y());
}

void AXManager::startMouseDownMonitor()
{
    InputMonitor* monitor = Platform::current().inputMonitor;
    if (!trusted() || m_mouseDownMonitor || !monitor) return;
    m_mouseDownMonitor = monitor->addGlobalMonitor(InputEventMask::leftMouseDown, [this](const InputEvent& event) {
        if (!isSandboxed()) elementAtPointer(event.locationInWindow);
    });
}

std::optional<AccessUIElementPtr> AXManager::elementAtPointer(const QPointF& point)
{
    if (isSandboxed()) return std::nullopt;
    AccessibilityService* ax = AccessUIElement::service();
    std::optional<QPointF> display = toDisplayPoint(point);
    if (!ax || !display) return std::nullopt;
    AXResult<AXElementRef> r =
        ax->elementAtPosition(systemWideElement().element(), float(display->x()), float(display->y()));
    if (!r.ok() || r.value.isNull()) return std::nullopt;
    return std::make_shared<AccessUIElement>(r.value);
}

bool AXManager::isIgnoredElementAtPoint(const QPointF& point)
{
    if (isSandboxed()) return false;
    std::optional<AccessUIElementPtr> element = elementAtPointer(point);
    if (!element) return false;
    auto role = quietly<QString>([&] { return (*element)->attributeValueNamed<QString>(QStringLiteral("AXRole")); });
    return role && ignoredElementRoles().contains(*role);
}

QCoro::Task<AXManager::SelectedText> AXManager::selectedText(QPointF point, bool useFocusedElement)
{
    if (isSandboxed() && !useFocusedElement) throw NoValueError();
    auto focused = quietly<AccessUIElementPtr>(
        [&] { return systemWideElement().attributeValue<AccessUIElementPtr>(Attribute::focusedUIElement); });
    if (!focused) throw NoValueError();
    std::optional<QString> text;
    if (auto selected = quietly<QString>([&] { return (*focused)->attributeValue<QString>(Attribute::selectedText); });
        selected && !selected->isEmpty()) {
        text = selected;
    } else if (auto value = quietly<AXValue>([&] { return (*focused)->attributeValue<AXValue>(Attribute::value); })) {
        if (auto s = value->get<QString>(); s && !s->isEmpty())
            text = *s;
        else if (auto n = value->get<qint64>())
            text = QString::number(*n);
        else if (auto d = value->get<double>())
            text = QString::number(*d);
    }
    if (!text) throw NoValueError();
    const TargetAssessment assessment = assessEditableTargetAtPoint(point, useFocusedElement);
    std::optional<RunningApplication> front = frontmost();
    if (!front) co_return SelectedText{*text, false, false};
    const AXEditCommandAvailability availability = co_await editCommandAvailability(front->processIdentifier);
    const bool editable = assessment == TargetAssessment::editable;
    co_return SelectedText{*text, editable && availability.cut == AXCommandAvailability::enabled,
                           editable && availability.paste == AXCommandAvailability::enabled};
}

void AXManager::enableElectronAccessibilityIfNeeded(const std::optional<RunningApplication>& application)
{
    if (isSandboxed() || !trusted() || !application || terminated(*application) || isOwnApplication(*application))
        return;
    if (!isElectronApplication(*application)) return;
    {
        std::lock_guard guard(m_electronLock);
        if (m_electronAttemptedPIDs.contains(application->processIdentifier)) return;
        m_electronAttemptedPIDs.insert(application->processIdentifier);
    }
    if (AccessibilityService* ax = AccessUIElement::service())
        ax->setAttributeValue(ax->application(application->processIdentifier), QStringLiteral("AXManualAccessibility"),
                              true);
}

QList<AccessUIElementPtr> AXManager::focusedElementCandidates(const RunningApplication& application)
{
    QList<AccessUIElementPtr> candidates;
    if (!terminated(application)) {
        AccessApplication app(application.processIdentifier);
        if (auto e = quietly<AccessUIElementPtr>(
                [&] { return app.attributeValueNamed<AccessUIElementPtr>(QStringLiteral("AXFocusedUIElement")); }))
            candidates << *e;
    }
    if (auto e = quietly<AccessUIElementPtr>(
            [&] { return systemWideElement().attributeValue<AccessUIElementPtr>(Attribute::focusedUIElement); }))
        candidates << *e;
    return candidates;
}

std::optional<AccessUIElementPtr> AXManager::focusedEditableElement(const RunningApplication& application)
{
    if (!trusted() || terminated(application)) return std::nullopt;
    if (auto front = frontmost(); front && front->processIdentifier != application.processIdentifier)
        return std::nullopt;
    for (const AccessUIElementPtr& candidate : focusedElementCandidates(application))
        if (auto found = EditableTextInputDetection::editableElementInAncestry(candidate)) return found;
    return std::nullopt;
}

bool AXManager::isPointInFocusedEditableElement(const RunningApplication& application, const QPointF& point)
{
    std::optional<AccessUIElementPtr> element = focusedEditableElement(application);
    if (!element) return false;
    auto frame = quietly<QRectF>([&] { return (*element)->attributeValue<QRectF>(Attribute::frame); });
    std::optional<QPointF> display = toDisplayPoint(point);
    if (!frame || !display) return false;
    return frame->adjusted(-2, -2, 2, 2).contains(*display);
}

bool AXManager::frontmostFocusTest()
{
    std::optional<RunningApplication> front = frontmost();
    return trusted() && front && !isOwnApplication(*front) && focusedEditableElement(*front).has_value();
}

bool AXManager::frontmostAppHasFocusedTextElement()
{
    std::optional<RunningApplication> front = frontmost();
    if (!trusted() || !front || isOwnApplication(*front)) return false;
    enableElectronAccessibilityIfNeeded(front);
    return focusedEditableElement(*front).has_value();
}

TargetAssessment AXManager::assessEditableTargetAtPoint(const QPointF& point, bool useFocusedElement)
{
    auto fromFocus = [&] { return frontmostFocusTest() ? TargetAssessment::editable : TargetAssessment::readOnly; };
    if (isSandboxed()) return fromFocus();
    if (!trusted()) return TargetAssessment::readOnly;
    std::optional<AccessUIElementPtr> element = useFocusedElement ? std::nullopt : elementAtPointer(point);
    if (!element) return fromFocus();
    TargetAssessment assessment = EditableTextInputDetection::assessAncestry(*element).first;
    if (assessment != TargetAssessment::indeterminate) return assessment;
    enableElectronAccessibilityIfNeeded(frontmost());
    if (std::optional<AccessUIElementPtr> again = elementAtPointer(point)) {
        assessment = EditableTextInputDetection::assessAncestry(*again).first;
        if (assessment != TargetAssessment::indeterminate) return assessment;
    }
    if (auto front = frontmost(); front && isPointInFocusedEditableElement(*front, point))
        return TargetAssessment::editable;
    return TargetAssessment::indeterminate;
}

std::optional<QRectF> AXManager::frontmostWindowFrame()
{
    std::optional<RunningApplication> front = frontmost();
    if (isSandboxed() || !front || front->processIdentifier < 0) return std::nullopt;
    AccessApplication app(front->processIdentifier);
    auto window = quietly<AccessUIElementPtr>(
        [&] { return app.attributeValueNamed<AccessUIElementPtr>(QStringLiteral("AXFocusedWindow")); });
    if (!window) return std::nullopt;
    auto position = quietly<QPointF>([&] { return (*window)->attributeValue<QPointF>(Attribute::position); });
    auto size = quietly<QSizeF>([&] { return (*window)->attributeValue<QSizeF>(Attribute::size); });
    if (!position || !size) return std::nullopt;
    return QRectF(*position, *size);
}

QCoro::Task<ClipboardHistoryPasteTarget> AXManager::capturePasteTarget(RunningApplication application)
{
    if (!trusted() || terminated(application)) co_return ClipboardHistoryPasteTarget{application, std::nullopt};
    const qint32 pid = application.processIdentifier;
    std::optional<AccessUIElementPtr> input = co_await AXMenuCommandProbe::shared().run(
        [pid](AXMenuCommandProbe& probe) { return probe.focusedTextInputProbe().findFocusedTextInput(pid); });
    co_return ClipboardHistoryPasteTarget{application, std::move(input)};
}

bool AXManager::restorePasteTargetFocus(const RunningApplication& application,
                                        const std::optional<AccessUIElementPtr>& element)
{
    AccessibilityService* ax = AccessUIElement::service();
    if (!ax || terminated(application) || !element || !*element) return false;
    const AXElementRef app = ax->application(application.processIdentifier);
    const AXElementRef target = (*element)->element();
    constexpr float timeout = AXFocusedTextInputProbe::messagingTimeout;
    ax->setMessagingTimeout(target, timeout);
    AXResult<AXValue> range = ax->copyAttributeValue(target, QStringLiteral("AXSelectedTextRange"));
    bool restored = false;
    ax->setMessagingTimeout(app, timeout);
    if (AXResult<bool> s = ax->isAttributeSettable(app, QStringLiteral("AXFocusedUIElement")); s.ok() && s.value) {
        ax->setMessagingTimeout(app, timeout);
        restored = ax->setAttributeValue(app, QStringLiteral("AXFocusedUIElement"), target) == AXErrorCode::success;
    }
    ax->setMessagingTimeout(target, timeout);
    if (AXResult<bool> s = ax->isAttributeSettable(target, QStringLiteral("AXFocused")); s.ok() && s.value) {
        ax->setMessagingTimeout(target, timeout);
        restored =
            (ax->setAttributeValue(target, QStringLiteral("AXFocused"), true) == AXErrorCode::success) || restored;
    }
    if (range.ok() && !range.value.isNull()) {
        ax->setMessagingTimeout(target, timeout);
        if (AXResult<bool> s = ax->isAttributeSettable(target, QStringLiteral("AXSelectedTextRange"));
            s.ok() && s.value) {
            ax->setMessagingTimeout(target, timeout);
            ax->setAttributeValue(target, QStringLiteral("AXSelectedTextRange"), range.value);
        }
    }
    return restored;
}

std::pair<bool, bool> AXManager::editCapabilities(AXCommandAvailability cut, AXCommandAvailability paste,
                                                  TargetAssessment assessment, bool allowsIndeterminate)
{
    if (assessment == TargetAssessment::editable ||
        (assessment == TargetAssessment::indeterminate && allowsIndeterminate))
        return {cut == AXCommandAvailability::enabled, paste == AXCommandAvailability::enabled};
    return {false, false};
}

QCoro::Task<AXEditCommandAvailability> AXManager::editCommandAvailability(qint32 pid)
{
    if (isSandboxed()) co_return AXEditCommandAvailability{};
    const AXEditCommandAvailability availability = co_await AXMenuCommandProbe::shared().run(
        [pid](AXMenuCommandProbe& probe) { return probe.preflightEditCommands(pid); });
    co_return availability;
}

QCoro::Task<MenuCommandPressResult> AXManager::performEditMenuCommand(SystemMenuItem command, qint32 pid)
{
    if (isSandboxed()) co_return MenuCommandPressResult::notPerformed;
    if (!SyntheticEditGuard::allowsFocusedWindow()) co_return MenuCommandPressResult::refused;
    const MenuCommandPressResult result =
        co_await AXMenuCommandProbe::shared().run([command, pid](AXMenuCommandProbe& probe) {
            return AXMenuCommandProbe::pressCommand(command, probe.lookupEditCommands(pid));
        });
    co_return result;
}

QCoro::Task<MenuCommandPressResult> AXManager::performPreflightedEditMenuCommand(SystemMenuItem command, qint32 pid)
{
    if (isSandboxed()) co_return MenuCommandPressResult::notPerformed;
    if (!SyntheticEditGuard::allowsFocusedWindow()) co_return MenuCommandPressResult::refused;
    const MenuCommandPressResult result = co_await AXMenuCommandProbe::shared().run(
        [command, pid](AXMenuCommandProbe& probe) { return probe.pressPreflightedCommand(command, pid); });
    co_return result;
}
