#pragma once

class DeleteTableView;
class QObject;

// What a DeleteTableView asks of its delegate when the user deletes the selected rows.
class DeleteTableViewDelegate {
public:
    virtual ~DeleteTableViewDelegate() = default;

    // Deletes what the selected rows stand for; the table passes the delegate as `sender`.
    virtual void deleteSelectedRuns(QObject* sender) = 0;
    // Whether the Delete command is available for the table's selection.
    virtual bool canDeleteSelection(DeleteTableView& table) = 0;
};
