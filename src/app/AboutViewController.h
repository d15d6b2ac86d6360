#pragma once

#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The About page: icon, name, version and build, a short description, links to the web site, the
// forum and the feedback address, and the copyright notice. Follows light and dark live.
class AboutViewController : public QWidget {
    Q_OBJECT

public:
    static inline const QUrl websiteURL = QUrl(QStringLiteral("https://quivyx.corvane.cn"));
    static inline const QUrl forumURL = QUrl(QStringLiteral("https://forum.quivyx.corvane.cn"));
    static inline const QUrl feedbackURL = QUrl(QStringLiteral("mailto:feedback@corvane.cn"));

    explicit AboutViewController(QWidget* parent = nullptr);

    // "Version <short> (Build <build>)"; a value that is absent or not text counts as "1.0.0" / "1".
    static QString versionLine(const QVariant& shortVersion, const QVariant& build);

    QLabel* appNameLabel() const { return m_appNameLabel; }
    QLabel* versionLabel() const { return m_versionLabel; }
    QLabel* descriptionLabel() const { return m_descriptionLabel; }
    QLabel* copyrightLabel() const { return m_copyrightLabel; }
    QLabel* iconImageView() const { return m_iconImageView; }
    QList<QPushButton*> linkButtons() const { return m_buttons; }

    void openWebsite();
    void openForum();
    void openFeedback();

    // Shows the page in an ordinary window of its own (the window manager's frame and title; the
    // tray's About), or brings it forward. Escape closes it.
    static void showWindow();
    // The window showWindow shows; null when none is open.
    static AboutViewController* window();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void buildIcon();
    void buildTitle();
    void buildLinks();
    void applyAppearance();
    void applyLabelColors();

    QVBoxLayout* m_stackView = nullptr;
    QWidget* m_stack = nullptr;
    QLabel* m_iconImageView = nullptr;
    QLabel* m_appNameLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLabel* m_copyrightLabel = nullptr;
    QList<QPushButton*> m_buttons;
};
