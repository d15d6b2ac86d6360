#pragma once

#include <QWidget>

// The floating "Diagnostic Logs" window around the developer view. Closing hides it: it is reused
// at the same place, which is also kept across launches.
class DiagnosticLogsWindow : public QWidget {
    Q_OBJECT

public:
    static inline const QString frameKey = QStringLiteral("NSWindow Frame QuivyxDiagnosticRecorderWindow");
    static constexpr int defaultWidth = 560, defaultHeight = 460;
    static constexpr int minimumWidth = 420, minimumHeight = 300;
    static constexpr int screenInset = 16;

    explicit DiagnosticLogsWindow(QWidget* parent = nullptr);

    // Brings the window forward (placing it first when it was never shown).
    void present();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void saveFrame();
    bool m_placed = false;
};
