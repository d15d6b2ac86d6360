#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "appconfig/AppConfig.h"
#include "settings/FileExtensionToolbarActionsSettings.h"
#include "settings/OpenFileWithAppSettings.h"

// One-line texts of trigger configurations for the diagnostic log.

// Trimmed, blanks dropped, at most `limit` entries then ",…+N": "[a,b]", or "[]".
QString formatDiagnosticList(const QStringList& strings, int limit = 16);
QString diagnosticText(bool value);
QString diagnosticText(const std::optional<ShortcutRecord>& shortcut);

QString describeEnhancedTriggers(const AppConfig& config);
QString describeToolbarConfiguration(const AppConfig& editable, const AppConfig& effective);
QString describeFileExtensionToolbarActions(const QList<FileExtensionToolbarActionRule>& rules);
QString describeOpenFileWithAppRules(const QList<OpenFileWithAppRule>& rules);
// Reads the text-recognition trigger settings from the settings store.
QString describeOCRTriggerSettings();
