#pragma once

#include "desktop/CommandResponder.h"

#include <QTableView>

class DeleteTableViewDelegate;
class QKeyEvent;

// A table whose delete keys (Backspace and Delete) and the Delete command ("delete:") ask its
// delegate to delete what the selected rows stand for. Without a selection the keys reach the
// table as usual; without a delegate the command is offered but does nothing.
class DeleteTableView : public QTableView, public CommandResponder {
    Q_OBJECT

public:
    static QString deleteCommand() { return QStringLiteral("delete:"); }

    explicit DeleteTableView(QWidget* parent = nullptr);

    // Not owned; whoever sets it clears it before it goes away.
    DeleteTableViewDelegate* deleteDelegate() const { return m_delegate; }
    void setDeleteDelegate(DeleteTableViewDelegate* delegate) { m_delegate = delegate; }

    // The rows selected now, in ascending order.
    QList<int> selectedRowNumbers() const;
    // Whether the key is one of the delete keys.
    static bool isDeleteKey(const QKeyEvent& event);
    // Asks the delegate, with the delegate itself as sender, when there is a selection.
    void deleteSelectedRows();
    // Whether the Delete command is enabled: not without a selection; with one, as the delegate
    // says (enabled when there is none).
    bool validateDelete();

    // CommandResponder
    bool handlesCommand(const QString& command) const override;
    void performCommand(const QString& command, QObject* sender) override;
    std::optional<bool> validateCommand(const QString& command, QAction* action) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DeleteTableViewDelegate* m_delegate = nullptr;
};
