/*
 * Keeps two tables, from identifier to factory and from identifier to segue, and turns an entry
 * into a live controller on demand. performSegue() looks up the segue, builds its destination
 * through instantiate(), lets the source prepare it and hands ownership to the presentation.
 * Registering an identifier again replaces the earlier entry, and a failed lookup ends in fatal().
 */
#include "desktop/SceneRegistry.h"

#include "platform/Log.h"

SceneRegistry& SceneRegistry::main()
{
    static SceneRegistry registry;
    return registry;
}

void SceneRegistry::registerScene(const QString& identifier, Factory factory)
{
    m_scenes.insert(identifier, std::move(factory));
}

void SceneRegistry::unregisterScene(const QString& identifier)
{
    m_scenes.remove(identifier);
}

bool SceneRegistry::hasScene(const QString& identifier) const
{
    return m_scenes.contains(identifier);
}

std::unique_ptr<QObject> SceneRegistry::instantiate(
    const QString& identifier, const QString& fatalMessage) const
{
    auto it = m_scenes.constFind(identifier);
    // An empty std::function counts as unknown too, since calling it would throw instead of
    // stopping with the caller's message.
    if (it == m_scenes.constEnd() || !*it)
        fatal(fatalMessage);
    std::unique_ptr<QObject> object = (*it)();
    if (!object)
        fatal(fatalMessage);
    return object;
}

void SceneRegistry::failWrongType(const QString& fatalMessage)
{
    fatal(fatalMessage);
}

void SceneRegistry::registerSegue(
    const QString& identifier, const QString& destinationScene, Presentation present)
{
    m_segues.insert(identifier, SegueEntry { destinationScene, std::move(present) });
}

void SceneRegistry::unregisterSegue(const QString& identifier)
{
    m_segues.remove(identifier);
}

bool SceneRegistry::hasSegue(const QString& identifier) const
{
    return m_segues.contains(identifier);
}

void SceneRegistry::performSegue(const QString& identifier, SegueSource* source,
    const std::any& sender, const QString& fatalMessage)
{
    auto it = m_segues.constFind(identifier);
    if (it == m_segues.constEnd())
        fatal(fatalMessage);
    // Copies: preparing may register or drop segues.
    const SegueEntry entry = *it;
    // The destination exists before the source is asked, so prepareForSegue() can cast and fill
    // it.
    Segue segue { identifier, source, instantiate(entry.destinationScene, fatalMessage) };
    if (source)
        source->prepareForSegue(segue, sender);
    if (!segue.destination)
        return; // the source kept or dropped it
    // Without a presentation the destination is destroyed together with the segue on return.
    if (entry.present)
        entry.present(std::move(segue.destination), source, sender);
}
