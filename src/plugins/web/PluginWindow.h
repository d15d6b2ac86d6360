#pragma once

#include <QWidget>

// The frameless window of a plug-in page. Its level is the window manager's keep-above state, so
// pinning never re-creates the native window the page's view lives in.
class PluginWindow : public QWidget {
    Q_OBJECT

public:
    enum class Level { normal, floating };

    explicit PluginWindow(const QSize& size);

    Level level() const { return m_level; }
    void setLevel(Level level);

signals:
    // The window is closing, whoever closes it.
    void closing();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyLevel();

    Level m_level = Level::floating;
    bool m_closing = false;
};
