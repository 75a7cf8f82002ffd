/*
 * Checks a registry that builds controllers by scene name and runs segues that present them. The
 * fixture registers one plain QObject scene and one QWidget scene, so a test can ask for a scene
 * by the right or the wrong type. In a segue the new destination goes first to the source's
 * prepareForSegue, together with the sender, and then to the presenter registered for that segue;
 * ownership travels along in a unique_ptr, so either of them may keep the object. Calls that end
 * the process run as death tests in a child process, which leaves the registry of the running test
 * unchanged.
 */
#include "desktop/SceneRegistry.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Derives from QObject alone, so asking for it as a widget type must fail. Q_OBJECT is what lets
// qobject_cast tell it from PreferencesController.
class SessionEndedController : public QObject {
    Q_OBJECT
public:
    QString representedObject;
};

class PreferencesController : public QWidget {
    Q_OBJECT
};

class Opener : public QObject, public SegueSource {
public:
    void prepareForSegue(Segue& segue, const std::any& sender) override
    {
        prepared.push_back(segue.identifier);
        // Both casts give null instead of failing: the first for a destination of another class,
        // the second for a sender that holds no QString, such as an empty std::any. In either case
        // the text is left as it was.
        if (auto* c = qobject_cast<SessionEndedController*>(segue.destination.get())) {
            if (const QString* task = std::any_cast<QString>(&sender))
                c->representedObject = *task;
        }
        // The segue comes in by reference, so moving the pointer out leaves segue.destination null
        // for the caller to find.
        if (keepDestination)
            kept = std::move(segue.destination);
    }
    std::vector<QString> prepared;
    bool keepDestination = false;
    std::unique_ptr<QObject> kept;
};

class SceneRegistryTest : public ::testing::Test {
protected:
    SceneRegistryTest()
    {
        registry.registerScene(QStringLiteral("SessionEndedView"),
            [] { return std::make_unique<SessionEndedController>(); });
        registry.registerScene(QStringLiteral("PreferencesController"),
            [] { return std::make_unique<PreferencesController>(); });
    }
    // gtest builds a new fixture for each test, so segues added or scenes removed in one test do
    // not reach the next.
    SceneRegistry registry;
};

TEST_F(SceneRegistryTest, MakesAFreshControllerForEachRequest)
{
    auto a = registry.instantiate(QStringLiteral("SessionEndedView"), QStringLiteral("never"));
    auto b = registry.instantiate(QStringLiteral("SessionEndedView"), QStringLiteral("never"));
    ASSERT_TRUE(a && b);
    // Both objects are still alive here; if the first had been freed, the second could get the
    // same address.
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(qobject_cast<SessionEndedController*>(a.get()));
    auto prefs = registry.instantiateAs<QWidget>(
        QStringLiteral("PreferencesController"), QStringLiteral("never"));
    EXPECT_TRUE(qobject_cast<PreferencesController*>(prefs.get()));
}

TEST_F(SceneRegistryTest, TryInstantiateAnswersNullForUnknownOrOtherType)
{
    EXPECT_FALSE(registry.tryInstantiate<SessionEndedController>(QStringLiteral("Missing")));
    // This scene exists, but the controller it makes is of another type, so the answer is null
    // just as for an unknown name.
    EXPECT_FALSE(
        registry.tryInstantiate<SessionEndedController>(QStringLiteral("PreferencesController")));
    EXPECT_TRUE(
        registry.tryInstantiate<SessionEndedController>(QStringLiteral("SessionEndedView")));
}

TEST_F(SceneRegistryTest, UnknownSceneStopsWithTheCallersMessage)
{
    EXPECT_DEATH(registry.instantiate(QStringLiteral("StatusItemViewController"),
                     QStringLiteral("Can't instantiate the status item popover")),
        "Can't instantiate the status item popover");
    // Runs in the parent process, so both hasScene and the child of the next death test see the
    // scene gone.
    registry.unregisterScene(QStringLiteral("PreferencesController"));
    EXPECT_FALSE(registry.hasScene(QStringLiteral("PreferencesController")));
    EXPECT_DEATH(registry.instantiate(QStringLiteral("PreferencesController"),
                     QStringLiteral("Can't instantiate preferences controller")),
        "Can't instantiate preferences controller");
}

TEST_F(SceneRegistryTest, ControllerOfTheWrongTypeStopsWithTheCallersMessage)
{
    EXPECT_DEATH(registry.instantiateAs<PreferencesController>(QStringLiteral("SessionEndedView"),
                     QStringLiteral("Cannot instantiate Message View controller")),
        "Cannot instantiate Message View controller");
}

TEST_F(SceneRegistryTest, SegueMakesTheDestinationLetsTheSourcePrepareItThenPresents)
{
    QObject* presented = nullptr;
    QString presentedTask;
    std::unique_ptr<QObject> owner;
    registry.registerSegue(QStringLiteral("SessionEndedSegue"), QStringLiteral("SessionEndedView"),
        [&](std::unique_ptr<QObject> destination, SegueSource*, const std::any&) {
            presented = destination.get();
            // The cast holds because the segue names SessionEndedView, whose factory makes this
            // type. Reading the text here, inside the presenter, proves that the source prepared
            // the destination first.
            presentedTask
                = static_cast<SessionEndedController*>(destination.get())->representedObject;
            // Without this the destination would die with the parameter when the presenter
            // returns.
            owner = std::move(destination);
        });
    Opener opener;
    registry.performSegue(QStringLiteral("SessionEndedSegue"), &opener, QStringLiteral("Writing"));
    EXPECT_EQ(opener.prepared, std::vector<QString> { QStringLiteral("SessionEndedSegue") });
    ASSERT_TRUE(presented);
    EXPECT_EQ(presentedTask, QStringLiteral("Writing"));

    // A source that takes the destination for itself leaves nothing to present.
    presented = nullptr;
    opener.keepDestination = true;
    registry.performSegue(QStringLiteral("SessionEndedSegue"), &opener);
    // The presenter reads through its pointer, so it must not be called at all once the
    // destination is null.
    EXPECT_EQ(presented, nullptr);
    EXPECT_TRUE(opener.kept);
}

TEST_F(SceneRegistryTest, UnknownSegueStops)
{
    Opener opener;
    EXPECT_DEATH(
        registry.performSegue(QStringLiteral("NoSuchSegue"), &opener), "Unknown segue identifier");
    // The braces pass an empty sender, only to reach the fourth argument, which replaces the
    // default message.
    EXPECT_DEATH(registry.performSegue(QStringLiteral("NoSuchSegue"), &opener, {},
                     QStringLiteral("Bad segue NoSuchSegue")),
        "Bad segue NoSuchSegue");
}

TEST(SceneRegistryMain, IsOneRegistryForTheProcess)
{
    EXPECT_EQ(&SceneRegistry::main(), &SceneRegistry::main());
}
} // namespace

#include "test_SceneRegistry.moc"
