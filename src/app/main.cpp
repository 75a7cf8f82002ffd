// Starts Velmora: one instance per user, then the application delegate and the event loop.
#include "app/ApplicationDelegate.h"
#include "app/MainViewController.h"
#include "app/MainWindow.h"
#include "app/StatusItemViewController.h"
#include "app/TodayDial.h"
#include "app/WindowController.h"
#include "desktop/DesktopServices.h"
#include "desktop/SceneRegistry.h"
#include "desktop/SingleInstance.h"
#include "editors/RunSliceEditor.h"
#include "log/TaskLogViewController.h"
#include "platform/Log.h"
#include "platform/PersistentContainer.h"
#include "timerui/SessionEndedViewController.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the widgets and services made below need a living
    // application object for their whole life.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QApplication::setDesktopFileName(QStringLiteral("velmora"));
    // Closing the last window leaves the event loop running, so exec() returns only on an explicit
    // quit.
    QApplication::setQuitOnLastWindowClosed(false);
    registerDesktopServices();

    // Before the store opens: a second launch only brings the first one forward.
    const std::unique_ptr<SingleInstance> instance
        = SingleInstance::tryAcquire(PersistentContainer::defaultDirectory());
    // A secondary launch ends here with 0 when the first one took the activation and with 1 when
    // it did not, before any scene is registered or any window is made.
    if (instance->role() == SingleInstance::Role::Secondary) {
        if (instance->activationDelivered())
            return 0;
        // Nothing was shown: the user must hear why, and a script must see it failed.
        logMessage(QStringLiteral("Velmora is already running but did not answer: ")
            + instance->errorMessage());
        return 1;
    }
    if (instance->role() == SingleInstance::Role::Failed) {
        logMessage(QStringLiteral("Velmora cannot start: ") + instance->errorMessage());
        return 1;
    }

    // The registry gets a factory, not an object: a controller is built when the factory is
    // called, and the caller owns it.
    SceneRegistry::main().registerScene(QStringLiteral("SessionEndedView"),
        [] { return std::unique_ptr<QObject>(new SessionEndedViewController); });
    StatusItemViewController::registerScene(SceneRegistry::main());
    RunSliceEditor::registerScene(SceneRegistry::main());
    TodayDial::registerSegue(SceneRegistry::main());
    TaskLogViewController::registerScene(SceneRegistry::main());

    ApplicationDelegate delegate;
    // The callback keeps a reference to the delegate on this stack frame, which stays alive for as
    // long as exec() runs.
    instance->onActivateRequested([&delegate](const QString&) { delegate.unhideMe(); });
    delegate.launch();
    auto content = std::make_unique<MainViewController>();
    // The view is fetched before the next call because that call moves `content` away, and the
    // order in which arguments are evaluated is not fixed.
    QWidget* view = content->view();
    delegate.windowController()->setContentViewController(std::move(content), view);
    return QApplication::exec();
}
