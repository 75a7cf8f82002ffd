/*
 * Shows the state of a shared ImportReport in a dialog and follows it by notifications. A general
 * change runs refresh(), which sets the icon, texts, list, bar and buttons again from the report,
 * while a progress change moves only the bar. The report also decides when the panel may close:
 * reject() and closeEvent() refuse until its buttons are enabled, and only cancelImport() gets
 * past that. A panel with a null report observes nothing and can be closed at any time.
 */
#include "app/ImportPanel.h"

#include "kit/ScrollingTextView.h"
#include "platform/Localization.h"
#include "store/ImportReport.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Room for the list even when the panel is still small: a few lines of the report at least.
constexpr int minimumAccessoryWidth = 360;
constexpr int minimumAccessoryHeight = 140;
// The bar counts in tenths of a per cent.
constexpr int progressSteps = 1000;
} // namespace

ImportPanel::ImportPanel(std::shared_ptr<ImportReport> report, QWidget* parent)
    : QDialog(parent)
    , m_report(std::move(report))
{
    setObjectName(QStringLiteral("importPanel"));
    setWindowTitle(QStringLiteral("Velmora"));

    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    // Plain text shows characters such as angle brackets as they are, where the label would
    // otherwise guess whether the text is markup.
    m_message->setTextFormat(Qt::PlainText);
    QFont bold = m_message->font();
    bold.setBold(true);
    m_message->setFont(bold);
    m_informative = new QLabel(this);
    m_informative->setWordWrap(true);
    m_informative->setTextFormat(Qt::PlainText);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("importProgress"));
    m_progress->setRange(0, progressSteps);
    m_progress->setAccessibleName(localized("Import progress", "Import panel: the progress bar"));
    m_progress->setMinimumWidth(minimumAccessoryWidth);

    m_texts = new QVBoxLayout;
    m_texts->addWidget(m_message);
    m_texts->addWidget(m_informative);
    m_texts->addWidget(m_progress);
    auto* row = new QHBoxLayout;
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addLayout(m_texts, 1);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = m_buttons->button(QDialogButtonBox::Ok);
    m_cancel = m_buttons->button(QDialogButtonBox::Cancel);
    m_cancel->setText(localized("Cancel", "Cancel button title"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Cancel is wired to its own handler, not to the box's rejected signal, because reject() would
    // turn it down during the import.
    connect(m_cancel, &QPushButton::clicked, this, &ImportPanel::cancelImport);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_buttons);

    if (m_report) {
        // Both observers listen to this one report only. The panel shares its ownership, so the
        // address they are registered with stays valid while m_report holds it.
        m_observation
            = NotificationCenter::defaultCenter().addObserver(ImportReport::didChangeNotification(),
                m_report.get(), [this](const Notification&) { refresh(); });
        // Only the bar moves: nothing is laid out again.
        m_progressObservation = NotificationCenter::defaultCenter().addObserver(
            ImportReport::progressDidChangeNotification(), m_report.get(),
            [this](const Notification&) { refreshProgress(); });
    }
    refresh();
}

ImportPanel::~ImportPanel() = default;

ImportPanel* ImportPanel::present(const std::shared_ptr<ImportReport>& report, QObject* mainWindow)
{
    auto* window = qobject_cast<QWidget*>(mainWindow);
    auto* panel = new ImportPanel(report, window ? window->window() : nullptr);
    // The panel is deleted when it closes, so the returned pointer must not be used after that.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // A sheet blocks its window only; without a main window nothing is blocked, so the
    // import is never held up by its own panel.
    panel->setWindowModality(window ? Qt::WindowModal : Qt::NonModal);
    panel->show();
    return panel;
}

void ImportPanel::refresh()
{
    if (!m_report)
        return;
    const bool warning = m_report->style() == ImportReport::Style::Warning;
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_icon->setPixmap(style()
                          ->standardIcon(warning ? QStyle::SP_MessageBoxWarning
                                                 : QStyle::SP_MessageBoxInformation,
                              nullptr, this)
                          .pixmap(extent, extent));
    // A pixmap cannot be asked which icon it came from, so the choice is kept as a property too.
    m_icon->setProperty("warning", warning);
    m_message->setText(m_report->messageText());
    m_informative->setText(m_report->informativeText());
    m_informative->setVisible(!m_report->informativeText().isEmpty());

    // The list is rebuilt only when its text differs, so other changes of the report leave the
    // existing view and its scroll position alone.
    if (m_report->hasAccessory()
        && (!m_accessory || m_accessoryText != m_report->accessoryText())) {
        delete m_accessory;
        // Measured on the panel as it stands: 70 % of its width, its height less 20.
        const QSize size = isVisible() ? frameGeometry().size() : sizeHint();
        // A visible panel of 800 by 500 gives a list of 560 by 480. One of 400 by 150 would give
        // 280 by 130, so the minimums raise it to 360 by 140.
        const int width = qMax(minimumAccessoryWidth, int(0.7 * size.width()));
        const int height = qMax(minimumAccessoryHeight, size.height() - 20);
        m_accessoryText = m_report->accessoryText();
        m_accessory = new ScrollingTextView(
            m_accessoryText, QRect(-width / 2, -height / 2, width, height), this);
        m_accessory->setObjectName(QStringLiteral("importReportList"));
        m_texts->addWidget(m_accessory);
        m_accessory->show();
    } else if (!m_report->hasAccessory() && m_accessory) {
        // Deleting the view also takes it out of the layout; the pointer is then cleared because
        // accessoryView() hands it out and the next refresh tests it.
        delete m_accessory;
        m_accessory = nullptr;
        m_accessoryText.clear();
    }

    m_progress->setVisible(m_report->isRunning());
    refreshProgress();
    const bool cancellable = m_report->canCancel();
    m_cancel->setVisible(cancellable);
    m_ok->setEnabled(m_report->buttonsEnabled());
    // OK wins the default and the focus whenever it is enabled. If neither button can be used,
    // both stay where they were.
    if (m_report->buttonsEnabled()) {
        m_ok->setDefault(true);
        m_ok->setFocus();
    } else if (cancellable) {
        // The one thing to press while it runs, from the keyboard too.
        m_cancel->setDefault(true);
        m_cancel->setFocus();
    }
    // The layout is recalculated first, so that adjustSize() works with the texts and widgets now
    // shown and not with the earlier ones.
    if (QLayout* l = layout()) {
        l->invalidate();
        l->activate();
    }
    adjustSize();
}

void ImportPanel::refreshProgress()
{
    // The fraction is scaled to the bar's range and cut, not rounded: 0.25 becomes 250, and 0.0009
    // still shows 0.
    if (m_report)
        m_progress->setValue(int(m_report->progress() * progressSteps));
}

void ImportPanel::cancelImport()
{
    // The report is asked again at the click, so a Cancel that comes too late does nothing.
    if (!m_report || !m_report->canCancel())
        return;
    // The panel then leaves through done(), since reject() would refuse as long as the report
    // keeps its buttons disabled.
    m_report->cancel();
    // Nothing was imported and nothing is left to read: the panel goes.
    done(QDialog::Rejected);
}

void ImportPanel::reject()
{
    // Escape closes the panel like its button, and not before the import has ended.
    if (m_report && !m_report->buttonsEnabled())
        return;
    QDialog::reject();
}

void ImportPanel::closeEvent(QCloseEvent* event)
{
    // Closing from the window frame arrives here and follows the same rule as Escape; an ignored
    // event leaves the panel open.
    if (m_report && !m_report->buttonsEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
