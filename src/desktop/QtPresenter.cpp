/*
 * Turns alert and file panel requests into Qt dialogs. Each kind has one builder, which configures
 * the dialog and sets its modality, and one answer() that reads the result; the show and run
 * variants share both and differ only in how they wait. The show variants return at once and
 * deliver the answer from the dialog's finished signal, while the run variants block in exec(). In
 * both, the answer is read before the dialog is deleted.
 */
#include "desktop/QtPresenter.h"

#include "desktop/Presenters.h"
#include "platform/PrivateFiles.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {
// Identities travel as dynamic properties on the buttons and the box, so answer() needs only the
// box; the caller's request may be gone by the time the user clicks.
const char* const kIdentityProperty = "velmoraIdentity";
const char* const kCancelProperty = "velmoraCancelIdentity";

// Call this before the dialog is shown, as a change of modality has no effect on a visible window.
// The dialog's own flags are handed to setParent(), which would otherwise reset them and embed the
// dialog in the sheet window.
void placeModal(QDialog* dialog, QWidget* parent)
{
    if (QWidget* sheet = Presenters::sheetWindow(parent)) {
        dialog->setParent(sheet, dialog->windowFlags());
        dialog->setWindowModality(Qt::WindowModal);
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
    }
}

QMessageBox::Icon iconFor(AlertStyle style)
{
    switch (style) {
    case AlertStyle::Informational:
        return QMessageBox::Information;
    case AlertStyle::Critical:
        return QMessageBox::Critical;
    case AlertStyle::Warning:
        // Warning leaves the switch for the shared return, which also covers a value outside the
        // enumeration.
        break;
    }
    return QMessageBox::Warning;
}
} // namespace

// The box is returned hidden and the caller must delete it, since a box without a sheet window has
// no parent to do so.
QMessageBox* QtPresenter::makeAlert(const AlertRequest& request)
{
    auto* box = new QMessageBox();
    box->setIcon(iconFor(request.style));
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    box->setTextFormat(Qt::PlainText);
    box->setText(request.messageText);
    box->setInformativeText(request.informativeText);
    // Both labels: the informative one is made by setInformativeText and may not follow the
    // box's format.
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->objectName() == QLatin1String("qt_msgbox_label")
            || label->objectName() == QLatin1String("qt_msgbox_informativelabel"))
            label->setTextFormat(Qt::PlainText);
    }
    const std::vector<AlertButton> buttons = request.effectiveButtons();
    QPushButton* escape = nullptr;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const AlertButton& b = buttons[i];
        // The role only places the button; the answer is told by identity.
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
            : b.cancel                              ? QMessageBox::RejectRole
                                                    : QMessageBox::ActionRole;
        QPushButton* button = box->addButton(b.title, role);
        button->setProperty(kIdentityProperty, b.identity);
        if (i == 0)
            box->setDefaultButton(button);
        // Only the first cancel button counts, the same choice cancelIdentity() makes, so Escape
        // and a close without a click give the same answer.
        if (b.cancel && !escape)
            escape = button;
    }
    box->setEscapeButton(escape);
    box->setProperty(kCancelProperty, request.cancelIdentity());
    placeModal(box, request.parent);
    return box;
}

// A box closed without any button, for instance from code, has no clicked button and answers with
// the cancel identity, which is empty when the request had no cancel button.
QString QtPresenter::answer(const QMessageBox* box)
{
    if (const QAbstractButton* clicked = box->clickedButton())
        return clicked->property(kIdentityProperty).toString();
    return box->property(kCancelProperty).toString();
}

void QtPresenter::showAlert(const AlertRequest& request, AlertCompletion completion)
{
    QMessageBox* box = makeAlert(request);
    // The box is also the connection's context, so the handler cannot run after the box is gone.
    QObject::connect(box, &QDialog::finished, box, [box, completion = std::move(completion)] {
        const QString identity = answer(box);
        // Deletion is deferred because this runs inside a signal of the box itself. The identity
        // was copied out beforehand, so the completion does not depend on the box.
        box->deleteLater();
        if (completion)
            completion(identity);
    });
    box->show();
}

QString QtPresenter::runAlert(const AlertRequest& request)
{
    QMessageBox* box = makeAlert(request);
    // The return value of exec() is ignored: for custom buttons it is an opaque number, whereas
    // answer() gives the identity.
    box->exec();
    const QString identity = answer(box);
    delete box;
    return identity;
}

// As with alerts, the dialog comes back hidden and is the caller's to delete.
QFileDialog* QtPresenter::makeFilePanel(const FilePanelRequest& request)
{
    QString directory = request.directory;
    if (directory.isEmpty()) {
        // Only the default folder is checked for existence, with the home folder as the fallback;
        // a directory named by the request is passed on as it is.
        directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (directory.isEmpty() || !QDir(directory).exists())
            directory = QDir::homePath();
    }
    // Without a title the message takes its place in the title bar, and the label below is then
    // left alone so that the text does not show twice.
    auto* dialog = new QFileDialog(
        nullptr, request.title.isEmpty() ? request.message : request.title, directory);
    if (!request.title.isEmpty() && !request.message.isEmpty())
        dialog->setLabelText(QFileDialog::LookIn, request.message);
    QStringList filters;
    // Titles are used all or not at all: if their number differs from that of the types, every
    // type is named by its upper-case extension.
    const bool titled = request.typeTitles.size() == request.allowedTypes.size();
    for (qsizetype i = 0; i < request.allowedTypes.size(); ++i) {
        const QString& type = request.allowedTypes.at(i);
        // The type "csv" gives "Comma (*.csv)" with the title "Comma", and "CSV (*.csv)" without
        // titles.
        filters << (titled ? request.typeTitles.at(i) : type.toUpper()) + QStringLiteral(" (*.")
                + type + QLatin1Char(')');
    }
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    if (!request.typeLabel.isEmpty())
        dialog->setLabelText(QFileDialog::FileType, request.typeLabel);
    if (request.mode == FilePanelMode::Save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // Sets the suffix for a user who never touches the type choice; the handler below only
        // runs when a filter is selected.
        if (!request.allowedTypes.isEmpty())
            dialog->setDefaultSuffix(request.allowedTypes.first());
        // The chosen type is the extension a bare name gets.
        const QStringList filterList = filters;
        const QStringList types = request.allowedTypes;
        QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
            [dialog, filterList, types](const QString& filter) {
                // Filters were built from the types in order, so an index in one list is valid in
                // the other. With "csv" and "xml", choosing the second filter gives index 1, and
                // the name "report" is then saved as "report.xml". A filter that is not in the
                // list leaves the suffix unchanged.
                const qsizetype index = filterList.indexOf(filter);
                if (index >= 0)
                    dialog->setDefaultSuffix(types.at(index));
            });
        if (!request.proposedName.isEmpty())
            dialog->selectFile(request.proposedName);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    placeModal(dialog, request.parent);
    // Qt keeps the panel's folders (the places the user visited) in a file of its own when
    // the panel goes; like the program's own files, it is the user's alone.
    QObject::connect(dialog, &QObject::destroyed, QCoreApplication::instance(), [] {
        // The destroyed signal comes from the QObject base destructor, after QFileDialog's own
        // destructor has saved its settings, so the file has been written by now. The dialog
        // itself must not be used here any more.
        PrivateFiles::tighten(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/QtProject.conf"));
    });
    return dialog;
}

// A cancelled panel and an accepted one without a usable name both give no path, so a caller never
// receives an empty string.
std::optional<QString> QtPresenter::answer(const QFileDialog* dialog, int result)
{
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

void QtPresenter::showFilePanel(const FilePanelRequest& request, FileCompletion completion)
{
    QFileDialog* dialog = makeFilePanel(request);
    // Follows the same pattern as showAlert(): read the path, schedule the deletion, then call the
    // completion, which also runs on cancel, with no path.
    QObject::connect(dialog, &QDialog::finished, dialog,
        [dialog, completion = std::move(completion)](int result) {
            const std::optional<QString> path = answer(dialog, result);
            dialog->deleteLater();
            if (completion)
                completion(path);
        });
    dialog->show();
}

std::optional<QString> QtPresenter::runFilePanel(const FilePanelRequest& request)
{
    QFileDialog* dialog = makeFilePanel(request);
    // Blocks in a nested event loop, so other events of the program are still handled meanwhile
    // and state may have changed when this returns.
    const int result = dialog->exec();
    std::optional<QString> path = answer(dialog, result);
    delete dialog;
    return path;
}
