#pragma once

#include "actions/QuivyxAction.h"
#include "foundation/UserDefaults.h"
#include "settings/PreferencesManager.h"

#include <QStringList>
#include <QVariant>

// An action that only has a name and an icon.
class ToolbarTestAction : public QuivyxAction {
public:
    ToolbarTestAction(QString identifier, QString title, std::optional<QString> icon = std::nullopt)
        : m_identifier(std::move(identifier)), m_title(std::move(title)), m_icon(std::move(icon))
    {}
    QString identifier() const override { return m_identifier; }
    QString title() const override { return m_title; }
    std::optional<QString> iconName() const override { return m_icon; }
    QString actionDescription() const override { return m_title; }
    QCoro::Task<void> perform(ActionContext) override { co_return; }
    QCoro::Task<ActionAvailability> isAvailable(ActionContext) override { co_return ActionAvailability{true, false}; }

private:
    QString m_identifier, m_title;
    std::optional<QString> m_icon;
};

inline QList<QuivyxActionPtr> toolbarTestActions(int count)
{
    static const QStringList titles = {"Copy",           "Search",     "Translate",  "Open Link",
                                       "Compress Image", "Word Count", "Upper Case", "Summarize"};
    static const QStringList icons = {"doc.on.doc", "magnifyingglass", "globe",          "link",
                                      "photo",      "number",          "textformat.abc", "sparkles"};
    QList<QuivyxActionPtr> actions;
    for (int i = 0; i < count; ++i) {
        actions.append(std::make_shared<ToolbarTestAction>(QStringLiteral("test.action.%1").arg(i),
                                                           titles[i % titles.size()], icons[i % icons.size()]));
    }
    return actions;
}

// Sets (or with an invalid value removes) settings of the shared suite for one test.
class ToolbarSettingsScope {
public:
    void set(const QString& key, const QVariant& value)
    {
        m_keys.append(key);
        if (value.isValid())
            suite().set(key, value);
        else
            suite().remove(key);
    }
    ~ToolbarSettingsScope()
    {
        for (const QString& key : m_keys) suite().remove(key);
    }
    static UserDefaults& suite() { return UserDefaults::suite(PreferencesManager::suiteName); }

private:
    QStringList m_keys;
};
