// Kept apart from the view: the web part loaded at run time has no settings store or
// appearance of its own, only what its entry is given.
#include "ui/Appearance.h"
#include "ui/web/LocalPageView.h"

#include <QCoreApplication>

void LocalPageView::prepareProcess()
{
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    registerScheme();
    prepareRendering();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    WebModule::prepareProcess();
    setAppearanceEventType(int(AppearanceManager::appearanceChangeEventType()));
    installFactories(WebModule::registry());
}
