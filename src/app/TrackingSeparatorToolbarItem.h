#pragma once

#include <QPointer>
#include <QWidget>

class QSplitter;

// A toolbar item that lines up with a divider of a split view: it widens or narrows so that
// its right edge, where it draws a thin rule, stays over the divider while the window is
// resized. Its action in the toolbar carries its identifier as object name.
class TrackingSeparatorToolbarItem : public QWidget {
    Q_OBJECT

public:
    TrackingSeparatorToolbarItem(const QString& identifier, QSplitter* splitView, int dividerIndex,
        QWidget* parent = nullptr);
    ~TrackingSeparatorToolbarItem() override;

    QString identifier() const { return m_identifier; }
    QSplitter* splitView() const { return m_splitView; }
    int dividerIndex() const { return m_dividerIndex; }
    // The divider's left edge in the coordinates of this item's window; -1 without one.
    int dividerX() const;
    // Follows the divider now (also done on every move and resize of either side).
    void track();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_identifier;
    QPointer<QSplitter> m_splitView;
    int m_dividerIndex;
    int m_width = 1;
};
