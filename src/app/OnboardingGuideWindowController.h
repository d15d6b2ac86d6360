#pragma once

#include "app/OnboardingStateStore.h"

#include <QObject>
#include <QPointer>
#include <QString>

class OnboardingWebViewController;
class QWidget;

// The onboarding and guide window: the onboarding page in a transparent window that the page
// draws entirely. At most one is open. Closing it destroys the page (a page holds a browser
// renderer); closing it in onboarding mode completes the onboarding.
class OnboardingGuideWindowController : public QObject {
    Q_OBJECT

public:
    enum class PresentationMode { onboarding, guide };

    static constexpr int contentWidth = 940;
    static constexpr int contentHeight = 660;
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 620;

    // The open one, or none.
    static OnboardingGuideWindowController* shared();
    // Shows the window in the mode: brings an open one of the same mode forward, replaces one of
    // the other mode. Nothing happens when the page is missing from the bundle.
    static void show(PresentationMode mode, const OnboardingStateStore& store);
    // The first-run check: the onboarding when the completed version is 1 or less. Test runs
    // (QUIVYX_TESTING) never show it.
    static void showOnboardingIfNeeded();

    // Where the page is looked for: the folder that holds "OnboardingWeb" (the application's
    // built-in resources by default; tests point it elsewhere).
    static QString& bundleDirectory();

    ~OnboardingGuideWindowController() override;

    PresentationMode mode() const { return m_mode; }
    const OnboardingStateStore& stateStore() const { return m_stateStore; }
    QWidget* window() const { return m_window; }
    OnboardingWebViewController* pageController() const { return m_page; }
    void close();

private:
    OnboardingGuideWindowController(PresentationMode mode, const OnboardingStateStore& store);
    void windowWillClose();

    OnboardingStateStore m_stateStore;
    PresentationMode m_mode;
    QPointer<QWidget> m_window;
    OnboardingWebViewController* m_page = nullptr;
};

QString toString(OnboardingGuideWindowController::PresentationMode mode);
