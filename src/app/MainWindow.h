// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: a resizable skinned dialog (never smaller than its design size) with the
// command buttons, the Output format choice, the file list and the Help menu. It owns the Settings, the list's entries and the
// conversion driver, and is the status view of every run it starts.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/OptWmaPage.h"
#include "app/WebEndpoints.h"
#include "convert/ProgressSink.h"
#include "convert/driver/Driver.h"
#include "convert/driver/FileList.h"
#include "settings/Settings.h"

class QAction;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class QVBoxLayout;
#include <QStringList>

namespace brevimo {

class CAddingJob;
class CConvertProgressDlg;
class CFileListView;
class CHelpWindow;
class IWindowShell;

inline constexpr int kMainWindowWidth = 699;
inline constexpr int kMainWindowHeight = 538;

// The files and folders named on the command line (the program's own name left out), as
// absolute paths; relative ones are taken from `currentFolder`.
std::vector<std::string> CommandLinePaths(const QStringList& arguments,
                                          const QString& currentFolder);

// The end-of-run line: "3 converted, 1 failed, 0 skipped" (", 2 cancelled" when there were).
struct RunCounts {
    int converted = 0, failed = 0, skipped = 0, cancelled = 0;
};
std::string RunSummaryText(const RunCounts& counts);

// "Adding 4,210 of 10,000 files…", the numbers grouped as the desktop's language groups them.
QString AddingProgressText(size_t done, size_t total);

class CMainWindow : public QDialog, public IStatusView {
    Q_OBJECT
public:
    // `addresses`: the project's web addresses; the Help menu, the foot and the About box leave
    // out what needs one that is empty.
    CMainWindow(IWindowShell& shell, ISettingsStore& store,
                const SourceMakers& sources = DefaultSourceMakers(),
                const web::WebAddresses& addresses = web::ConfiguredAddresses(),
                QWidget* parent = nullptr);
    ~CMainWindow() override;

    Settings& GetSettings() { return m_settings; }
    CConversionDriver& Driver() { return m_driver; }
    CFileList& Files() { return m_list; }
    CFileListView* View() const { return m_view; }
    // Where the Options sheet's WMA page gets the runtime's formats; none by default.
    void SetWmaOffers(WmaOfferSource offers) { m_wmaOffers = std::move(offers); }

    // Commands of the buttons, menus and shortcuts.
    void OnAddFiles();
    void OnAddFolder();
    void OnRemove();
    void OnRemoveAll();
    void OnPlaySource();
    void OnPlayDestination();
    void OnBrowseSource();
    void OnBrowseDestination();
    void OnConvertSelected();
    void OnConvertAll();
    void OnOptions();
    void OnHelpTopics();
    void OnTellAFriend();
    void OnFeedback();
    void OnHomepage();
    void OnCheckLatestVersion();
    void OnAbout();

    // Files and folders dropped on the window (or handed over at start), in drop order. Like
    // Add Files and Add Folder it starts adding and returns; the list fills as files are opened.
    void AddDroppedPaths(const std::vector<std::string>& paths);
    // Files are being added; the list can be scrolled and sorted meanwhile, but not changed.
    bool IsAdding() const;
    // Stops adding: the rows already shown stay, no further one is added.
    void CancelAdding();
    // Files and folders named on the command line: added as if dropped once the window shows.
    void AddAtStart(const std::vector<std::string>& paths);
    // The window's smallest size: the design size, grown with the desktop's font.
    QSize DesignSize() const;
    // Enables the list commands for the current rows and selection, as before a menu opens.
    void UpdateCommandAvailability();

    // IStatusView
    void SetStatus(int row, const std::string& text) override;
    void SetOutcome(int row, const Outcome& outcome) override;
    // A row of the run started (no outcome yet) or ended.
    void NoteRunRow(int row, std::optional<Outcome> outcome);
    void EnsureVisible(int row) override;
    void SetBusy(bool busy) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    // The steps of BuildControls; each appends the widgets the keyboard reaches to `order`.
    QWidget* BuildCaptionBand(std::vector<QWidget*>& order);
    QVBoxLayout* BuildCommandColumn(std::vector<QWidget*>& order);
    void BuildFileList(std::vector<QWidget*>& order);
    QHBoxLayout* BuildFoot(std::vector<QWidget*>& order);
    void BuildMenus();
    void FillOutputFormats();
    void FirstRunHelp();
    void ShowHelp(bool maximised);

    // Starts adding on the workers; `search` as for CAddingJob.
    void StartAdding(std::vector<std::string> paths, bool search);
    // Takes the results ready, in list order, into the list (the adding timer's work).
    void TakeAddedFiles();
    // The workers have stopped: the last rows, then the files that failed to load.
    void EndAdding();
    // Enables the commands that change the list, unless files are being added.
    void UpdateAddingControls();
    // The first selected row's entry, or null; `single` demands exactly one selected row.
    FileEntry* SelectedEntry(bool single) const;
    void ConvertRows(const std::vector<int>& rows);
    // Several files at once (jobs > 1): the run preconditions, then the engine's ordered
    // scheduler off this thread. False when a precondition ended the run before it began.
    bool ConvertInParallel(const std::vector<FileEntry*>& entries, const std::vector<int>& rows,
                           int jobs, CConvertProgressDlg& progress);
    // The summary line, failed-row marks and (when the window is not active) a notification.
    void ReportRun(const std::vector<FileEntry*>& entries, const std::vector<int>& rows);
    void OnOpenOutputFolder();
    void RestoreWindowSize();
    void SaveWindowSize();
    void OpenWebCommand(const std::string& target);

    IWindowShell& m_shell;
    const web::WebAddresses m_addresses;
    ISettingsStore& m_store;
    Settings m_settings;
    CFileList m_list;
    CConversionDriver m_driver;
    // Filled by the WMA runtime check; the WMA option page shows it.
    WmaFormatList m_wmaFormats;
    int m_busyDepth = 0;
    // The last status each row got in the current run.
    // Rows of the run that have started, with their outcome once they have one.
    std::vector<std::pair<int, std::optional<Outcome>>> m_runStatuses;
    std::unordered_map<int, size_t> m_runStatusAt;  // row to its place in m_runStatuses
    bool m_inRun = false;
    // The progress window of a run of several files at once: closing the window cancels it,
    // and the window closes once the workers are done.
    CConvertProgressDlg* m_parallelProgress = nullptr;
    bool m_closeAfterRun = false;
    bool m_runInFront = true;
    std::string m_lastOutput;  // first output of the last run, for "Open output folder"
    std::vector<std::string> m_startPaths;

    QWidget* m_client = nullptr;  // every control; disabled while the window is busy
    CFileListView* m_view = nullptr;
    QComboBox* m_format = nullptr;
    QGridLayout* m_commandColumn = nullptr;
    QPointer<QWidget> m_focusBeforeBusy;
    QLabel* m_summary = nullptr;
    QWidget* m_openOutput = nullptr;
    QMenu* m_helpMenu = nullptr;
    QMenu* m_listMenu = nullptr;
    QAction* m_actPlaySource = nullptr;
    QAction* m_actPlayDest = nullptr;
    QAction* m_actConvertSelected = nullptr;
    QAction* m_actConvertAll = nullptr;
    QAction* m_actBrowseSource = nullptr;
    QAction* m_actBrowseDest = nullptr;
    QAction* m_actAddFiles = nullptr;
    QAction* m_actAddFolder = nullptr;
    QAction* m_actRemove = nullptr;
    QAction* m_actRemoveAll = nullptr;
    // Adding: the job, the timer that takes its results, and the line, bar and Cancel button
    // shown in the place of the drop hint meanwhile.
    std::unique_ptr<CAddingJob> m_addingJob;
    QTimer* m_addingTimer = nullptr;
    QWidget* m_addingPanel = nullptr;
    QLabel* m_addingText = nullptr;
    QProgressBar* m_addingBar = nullptr;
    QWidget* m_dropHint = nullptr;
    bool m_sortedWhileAdding = false;
    bool m_closeAfterAdding = false;
    QPointer<CHelpWindow> m_help;
    WmaOfferSource m_wmaOffers;
};

}  // namespace brevimo
