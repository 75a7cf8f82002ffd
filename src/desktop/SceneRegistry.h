#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <any>
#include <functional>
#include <memory>

class SegueSource;

// A segue in flight: the destination controller has been made and the source prepares it
// before it is presented.
struct Segue {
    QString identifier;
    SegueSource* source = nullptr;
    // Owned by the segue until the presentation takes it.
    std::unique_ptr<QObject> destination;
};

// A controller that opens others by segue and prepares them (hands over the represented
// object, sets delegates). An identifier it does not expect is its own fatal stop.
class SegueSource {
public:
    virtual ~SegueSource() = default;
    virtual void prepareForSegue(Segue& segue, const std::any& sender) = 0;
};

// The window descriptions in code: controllers made by identifier ("SessionEndedView",
// "PreferencesController", …) from registered factories, and segues that make their
// destination scene, let the source prepare it and present it.
//
// The application registers its scenes at start-up in main(); tests register their own in a
// registry of their own or in the shared one (and remove them).
class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;
    // Shows the prepared destination (as a window, a sheet, a popover…); takes ownership.
    using Presentation = std::function<void(
        std::unique_ptr<QObject> destination, SegueSource* source, const std::any& sender)>;

    // The registry of the main window description.
    static SceneRegistry& main();

    void registerScene(const QString& identifier, Factory factory);
    void unregisterScene(const QString& identifier);
    bool hasScene(const QString& identifier) const;

    // A new controller of that scene; an unknown identifier (or a factory that makes nothing)
    // stops the program with `fatalMessage`.
    std::unique_ptr<QObject> instantiate(
        const QString& identifier, const QString& fatalMessage) const;
    // The same, for a controller that must also be a T: anything else stops the program with
    // `fatalMessage` too.
    template <typename T>
    std::unique_ptr<T> instantiateAs(const QString& identifier, const QString& fatalMessage) const
    {
        std::unique_ptr<QObject> object = instantiate(identifier, fatalMessage);
        T* typed = qobject_cast<T*>(object.get());
        if (!typed)
            failWrongType(fatalMessage);
        object.release();
        return std::unique_ptr<T>(typed);
    }
    // A new controller, or null when the scene is unknown or makes something that is not a T
    // (for callers that just do nothing then).
    template <typename T> std::unique_ptr<T> tryInstantiate(const QString& identifier) const
    {
        auto it = m_scenes.constFind(identifier);
        if (it == m_scenes.constEnd())
            return nullptr;
        std::unique_ptr<QObject> object = (*it)();
        if (!qobject_cast<T*>(object.get()))
            return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(object.release()));
    }

    // A segue from any source to `destinationScene`, shown by `present`.
    void registerSegue(
        const QString& identifier, const QString& destinationScene, Presentation present);
    void unregisterSegue(const QString& identifier);
    bool hasSegue(const QString& identifier) const;
    // Makes the destination, has `source` prepare it (when there is a source), then presents
    // it. An unknown segue or destination scene stops the program with `fatalMessage`.
    void performSegue(const QString& identifier, SegueSource* source, const std::any& sender = {},
        const QString& fatalMessage = QStringLiteral("Unknown segue identifier"));

private:
    [[noreturn]] static void failWrongType(const QString& fatalMessage);

    struct SegueEntry {
        QString destinationScene;
        Presentation present;
    };
    QHash<QString, Factory> m_scenes;
    QHash<QString, SegueEntry> m_segues;
};
