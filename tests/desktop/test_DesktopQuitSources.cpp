/*
 * Checks that triggering the quit command's action reaches the QuitRouter's handler exactly once,
 * with the reason Command and leave to ask the user. DesktopQuitSources is the link: it holds the
 * router and is registered as a responder with the ActionRouter.
 */
#include "desktop/DesktopQuitSources.h"

#include "desktop/ActionRouter.h"
#include "platform/QuitRouter.h"

#include <QAction>

#include <gtest/gtest.h>

#include <vector>

TEST(DesktopQuitSources, QuitCommandEntersTheSamePath)
{
    QuitRouter router;
    std::vector<QuitRequest> handled;
    router.setHandler([&](const QuitRequest& r) { handled.push_back(r); });
    DesktopQuitSources sources(router);
    ActionRouter actions;
    actions.setApplicationResponders({ &sources });
    QAction* quit
        = actions.addCommand({ ActionRouter::quitCommand(), QStringLiteral("Quit Velmora") });
    EXPECT_TRUE(quit->isEnabled());
    quit->trigger();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].reason, QuitReason::Command);
    EXPECT_TRUE(handled[0].canAskUser());
}
