#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;
class UserDefaults;

// Keeps a window's frame in the user defaults under a name of its own (as "x y width height"),
// written when the window shows and each time it moves or is resized, and puts it back when a
// window of
// that name opens again. A saved frame that no screen shows any more is not used.
class WindowFrameAutosave : public QObject {
    Q_OBJECT

public:
    // `defaults` null: the standard ones. Not owned.
    WindowFrameAutosave(QWidget* window, QString name, UserDefaults* defaults = nullptr);
    ~WindowFrameAutosave() override;

    const QString& name() const { return m_name; }
    // The frame saved under `name`; none when there is none or it cannot be read.
    static std::optional<QRect> savedFrame(const QString& name, UserDefaults& defaults);
    static QString frameText(const QRect& frame);

    // The saved frame applied to the window; false (the window left as it is) when there is
    // none or no screen shows it.
    bool restore();
    // The window's frame saved now.
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UserDefaults& defaults() const;

    QPointer<QWidget> m_window;
    QString m_name;
    UserDefaults* m_defaults;
};
