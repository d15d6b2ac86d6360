// Which program opens the desktop's accessibility settings, for which installed set.
#include "platform/x11/X11Workspace.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(AccessibilitySettingsCommand, RunningDesktopFirstThenFirstInstalled)
{
    struct Case {
        const char* desktops;  // XDG_CURRENT_DESKTOP
        QSet<QString> installed;
        QStringList command;
    };
    const QString gnome = QStringLiteral("gnome-control-center");
    const QString kde = QStringLiteral("systemsettings");
    const QString xfce = QStringLiteral("xfce4-accessibility-settings");
    const QString mate = QStringLiteral("mate-at-properties");
    const QStringList gnomePanel{gnome, QStringLiteral("universal-access")};
    const QStringList kdeModule{kde, QStringLiteral("kcm_access")};
    const Case cases[] = {
        {"", {}, {}},
        {"GNOME", {QStringLiteral("xdg-open")}, {}},
        {"", {gnome, kde, xfce, mate}, gnomePanel},
        {"KDE", {gnome, kde}, kdeModule},
        {"ubuntu:GNOME", {kde, gnome}, gnomePanel},
        {"KDE", {QStringLiteral("systemsettings5")}, {QStringLiteral("systemsettings5"), QStringLiteral("kcm_access")}},
        {"XFCE", {gnome, xfce}, {xfce}},
        {"MATE", {mate, xfce}, {mate}},
        {"MATE", {xfce}, {xfce}},  // the desktop's own program is missing: the first installed one
        {"openbox", {mate, kde}, kdeModule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktops) + " / " + QStringList(c.installed.values()).join(',').toStdString());
        const QStringList desktops = QString::fromLatin1(c.desktops).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        EXPECT_EQ(X11Workspace::accessibilitySettingsCommand(desktops,
                                                             [&](const QString& p) { return c.installed.contains(p); }),
                  c.command);
    }
}
