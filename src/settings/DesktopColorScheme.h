#pragma once

#include <QObject>
#include <QDBusVariant>
#include <QVariant>

#include <functional>
#include <optional>

// The desktop's colour-scheme preference from the XDG desktop portal
// (org.freedesktop.appearance color-scheme: 1 dark, 2 light, 0 or no portal: none), and a
// watch that reports when it changes.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    // True for dark, false for light, none when the desktop states no preference.
    static std::optional<bool> prefersDark();
    // The portal's value as a preference (1 dark, 2 light, anything else none).
    static std::optional<bool> preferenceFromValue(const QVariant& value);
    // Calls onChange with the new preference whenever the portal announces one; one watch per process.
    static void watch(std::function<void(std::optional<bool>)> onChange);

private slots:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    explicit DesktopColorScheme(QObject* parent = nullptr) : QObject(parent) {}
    std::function<void(std::optional<bool>)> onChange_;
};
