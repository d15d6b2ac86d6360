// The web part loaded by the application on first use: the views' own sources, compiled once
// more (the library's copies go into its unity batches), and their share of the entry.
#include "LocalPageProfile.cpp"
#include "LocalPageSchemeHandler.cpp"
#include "LocalPageView.cpp"

#include "ui/WebModule.h"

#include <QOpenGLContext>

// Qt's own setter of the context every view shares (exported, not declared in a public header).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

void WebModule::registerPages(WebModule::Registry* registry, int appearanceEventType)
{
    // Still in time: no view or profile exists before this part is loaded.
    LocalPageView::registerScheme();
    LocalPageView::prepareRendering();
    // The engine expects the context the application object makes when told before it exists;
    // made here, the start never sets up OpenGL.
    if (!QOpenGLContext::globalShareContext()) {
        auto* context = new QOpenGLContext;
        context->create();
        qt_gl_set_global_share_context(context);
    }
    LocalPageView::setAppearanceEventType(appearanceEventType);
    LocalPageView::installFactories(*registry);
}
