#include "plugins/PluginUIContext.h"

#include <QLocale>

QVariantMap pluginUIContext(const ActionContext& context)
{
    QVariantMap ui;
    ui.insert(QStringLiteral("selectedText"), context.selectedText);
    ui.insert(QStringLiteral("sourceAppBundleID"), context.sourceAppBundleID.value_or(QStringLiteral("unknown")));
    QVariantList files;
    for (const SelectedFileContext& file : context.selectedFileContexts())
        files.append(QVariantMap{{QStringLiteral("path"), file.path},
                                 {QStringLiteral("fileURL"), file.fileURL},
                                 {QStringLiteral("fileName"), file.fileName},
                                 {QStringLiteral("fileExtension"), file.fileExtension}});
    ui.insert(QStringLiteral("selectedFiles"), files);
    QVariantList remote;
    for (const SelectedRemoteFileContext& file : context.selectedRemoteFileContexts())
        remote.append(QVariantMap{{QStringLiteral("url"), file.url},
                                  {QStringLiteral("fileURL"), file.url},
                                  {QStringLiteral("fileName"), file.fileName},
                                  {QStringLiteral("fileExtension"), file.fileExtension}});
    ui.insert(QStringLiteral("selectedRemoteFiles"), remote);
    const QStringList preferred = QLocale().uiLanguages();
    ui.insert(QStringLiteral("locale"), preferred.isEmpty() ? QLocale().name() : preferred.first());
    const QString language = QLocale::languageToCode(QLocale().language());
    ui.insert(QStringLiteral("languageCode"),
              language.isEmpty() || language == QLatin1String("C") ? QStringLiteral("en") : language);
    if (context.screenPosition)
        ui.insert(QStringLiteral("screenPosition"), QVariantMap{{QStringLiteral("x"), context.screenPosition->x()},
                                                                {QStringLiteral("y"), context.screenPosition->y()}});
    return ui;
}

