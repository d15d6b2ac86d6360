#include "app/OnboardingGuideWindowController.h"

#include "app/OnboardingWebViewController.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {
OnboardingGuideWindowController* onboardingGuideShared = nullptr;

// An ordinary window: the window manager gives it its frame, title and buttons; the page fills it.
class OnboardingGuideWindow : public QWidget {
public:
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        if (event->isAccepted() && onClose) std::exchange(onClose, nullptr)();
    }
};

void onboardingGuideBringForward(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
}  // namespace

QString toString(OnboardingGuideWindowController::PresentationMode mode)
{
    return mode == OnboardingGuideWindowController::PresentationMode::onboarding ? QStringLiteral("onboarding")
                                                                                 : QStringLiteral("guide");
}

QString& OnboardingGuideWindowController::bundleDirectory()
{
    // The page is built into the binary; nothing to install beside it.
    Q_INIT_RESOURCE(app_resources);
    static QString directory = QStringLiteral(":/");
    return directory;
}

OnboardingGuideWindowController* OnboardingGuideWindowController::shared()
{
    return onboardingGuideShared;
}

OnboardingGuideWindowController::OnboardingGuideWindowController(PresentationMode mode,
                                                                 const OnboardingStateStore& store)
    : m_stateStore(store), m_mode(mode)
{}

OnboardingGuideWindowController::~OnboardingGuideWindowController()
{
    if (onboardingGuideShared == this) onboardingGuideShared = nullptr;
    delete m_window;
}

void OnboardingGuideWindowController::showOnboardingIfNeeded()
{
    if (qEnvironmentVariableIsSet("QUIVYX_TESTING")) return;
    const OnboardingStateStore store = OnboardingStateStore::standard();
    if (store.completedVersion() <= 1) show(PresentationMode::onboarding, store);
}

void OnboardingGuideWindowController::show(PresentationMode mode, const OnboardingStateStore& store)
{
    if (OnboardingGuideWindowController* existing = onboardingGuideShared) {
        if (existing->m_mode == mode && existing->m_window) {
            onboardingGuideBringForward(existing->m_window);
            return;
        }
        if (existing->m_window) {
            existing->close();
        } else {
            onboardingGuideShared = nullptr;
            existing->deleteLater();
        }
    }
    OnboardingWebViewController* page = OnboardingWebViewController::create(mode, store, bundleDirectory());
    if (!page) return;

    auto* window = new OnboardingGuideWindow();
    window->setWindowTitle(mode == PresentationMode::onboarding ? QObject::tr("Welcome to Quivyx")
                                                                : QObject::tr("Quivyx Guide"));
    window->setWindowFlags(Qt::Window);
    window->setAccessibleName(QStringLiteral("QuivyxOnboardingGuideWindow"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    window->setMinimumSize(minimumWidth, minimumHeight);
    window->resize(contentWidth, contentHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());

    auto* controller = new OnboardingGuideWindowController(mode, store);
    controller->m_window = window;
    controller->m_page = page;
    QPointer<OnboardingGuideWindowController> weak(controller);
    page->onRequestClose = [weak] {
        if (weak) weak->close();
    };
    window->onClose = [controller] { controller->windowWillClose(); };
    onboardingGuideShared = controller;
    onboardingGuideBringForward(window);
}

void OnboardingGuideWindowController::close()
{
    if (m_window) m_window->close();
}

void OnboardingGuideWindowController::windowWillClose()
{
    if (m_mode == PresentationMode::onboarding) m_stateStore.markOnboardingCompleted();
    if (onboardingGuideShared == this) onboardingGuideShared = nullptr;
    // The page and its renderer go with the window: a hidden page would keep its memory.
    if (m_window) m_window->deleteLater();
    m_window = nullptr;
    deleteLater();
}
