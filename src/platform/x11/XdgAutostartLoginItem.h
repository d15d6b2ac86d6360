#pragma once

#include "platform/LoginItem.h"

// Start at login through an XDG autostart entry ($XDG_CONFIG_HOME/autostart/<id>.desktop). The
// state is read from disk on every call: enabled when our entry exists and is not Hidden=true.
class XdgAutostartLoginItem : public LoginItem {
public:
    // `executable` empty: this process's executable.
    explicit XdgAutostartLoginItem(const QString& desktopId = QStringLiteral("cn.corvane.quivyx"),
                                   const QString& name = QStringLiteral("Quivyx"), const QString& executable = {});

    LoginItemStatus status() override;
    bool registerItem(QString* error = nullptr) override;
    bool unregisterItem(QString* error = nullptr) override;

    QString entryPath() const;

private:
    bool write(bool hidden, QString* error);
    bool systemEntryExists() const;

    QString m_desktopId;
    QString m_name;
    QString m_executable;
};
