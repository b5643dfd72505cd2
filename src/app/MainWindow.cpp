#include "app/MainWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <algorithm>

#include "app/AboutDlg.h"
#include "app/FileListView.h"
#include "app/HelpWindow.h"
#include "app/OptSheet.h"
#include "app/ProgressWindows.h"
#include "app/ShellUtils.h"
#include "app/Startup.h"
#include "app/WebEndpoints.h"
#include "app/WindowShell.h"
#include "base/PathUtils.h"
#include "convert/OutputFormats.h"
#include "widgets/Skin.h"
#include "widgets/SkinButtons.h"
#include "widgets/SkinDialog.h"

namespace brevimo {

namespace {

constexpr const char* kSelectAFile = "You should select a file at least.";
constexpr const char* kListEmpty = "There aren't files in list.";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::vector<std::string> LocalPaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

}  // namespace

CMainWindow::CMainWindow(IWindowShell& shell, ISettingsStore& store, const SourceMakers& sources,
                         QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowSystemMenuHint),
      m_shell(shell),
      m_store(store),
      m_settings(shell.DocumentsFolder()),
      m_list(sources),
      m_driver(m_settings, shell, sources) {
    setObjectName("mainWindow");
    m_shell.SetOwner(this);
    m_driver.wmaFormats = &m_wmaFormats;
    // The WMA page offers what the runtime can encode, asking for the runtime when it is missing.
    m_wmaOffers = [this] {
        std::vector<WmaOffer> offers;
        if (EnsureWmaRuntime(m_shell, m_wmaFormats))
            for (const WmaFormat& f : m_wmaFormats)
                offers.push_back({f.sampleRate, f.bitrate, f.channels});
        return offers;
    };

    if (!m_driver.defaultSoundFont)
        m_driver.defaultSoundFont = InstallDefaultSoundFont(m_shell.ProgramFolder());
    LoadSettings(m_settings, m_store);

    setWindowTitle(kProductName);
    setWindowIcon(skin::ProgramIcon());
    setFont(skin::DialogFont());
    new CWindowDragger(this);

    BuildMenus();
    setFixedSize(kMainWindowWidth, kMainWindowHeight);
    BuildControls();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    FillOutputFormats();
    setAcceptDrops(true);
    FirstRunHelp();
}

CMainWindow::~CMainWindow() {
    if (m_help) m_help->close();
    m_view->RemoveAllRows();
    m_list.Clear();
    SaveSettings(m_settings, m_store, kSaveWindow);
}

void CMainWindow::BuildMenus() {
    m_helpMenu = new QMenu(this);
    m_helpMenu->setObjectName("helpMenu");
    auto addHelp = [this](const char* name, const char* text, void (CMainWindow::*command)()) {
        QAction* action = m_helpMenu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, command);
    };
    addHelp("actHelpTopics", "&Help Topics\tF1", &CMainWindow::OnHelpTopics);
    m_helpMenu->addSeparator();
    addHelp("actTellAFriend", "&Tell A Friend", &CMainWindow::OnTellAFriend);
    addHelp("actFeedback", "&Feedback and Support", &CMainWindow::OnFeedback);
    addHelp("actHomepage", "Home&page", &CMainWindow::OnHomepage);
    addHelp("actCheckLatestVersion", "&Check Latest Version", &CMainWindow::OnCheckLatestVersion);
    m_helpMenu->addSeparator();
    addHelp("actAbout", "&About...", &CMainWindow::OnAbout);

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName("listMenu");
    auto addList = [this](const char* name, const char* text, void (CMainWindow::*command)()) {
        QAction* action = m_listMenu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    m_actPlaySource = addList("actPlaySource", "&Play Source", &CMainWindow::OnPlaySource);
    m_actPlayDest =
        addList("actPlayDestination", "Play &Destination", &CMainWindow::OnPlayDestination);
    m_listMenu->addSeparator();
    m_actConvertSelected =
        addList("actConvertSelected", "&Convert Selected", &CMainWindow::OnConvertSelected);
    m_actConvertAll = addList("actConvertAll", "Convert All", &CMainWindow::OnConvertAll);
    m_listMenu->addSeparator();
    m_actBrowseSource =
        addList("actBrowseSource", "Browse &Source Folder", &CMainWindow::OnBrowseSource);
    m_actBrowseDest = addList("actBrowseDestination", "Browse Destination &Folder",
                              &CMainWindow::OnBrowseDestination);
    m_listMenu->addSeparator();
    m_actAddFiles = addList("actAddFiles", "&Add Files...\tCtrl+O", &CMainWindow::OnAddFiles);
    m_actAddFolder = addList("actAddFolder", "Add F&older", &CMainWindow::OnAddFolder);
    m_actRemove = addList("actRemove", "&Remove\tDel", &CMainWindow::OnRemove);
    m_actRemoveAll = addList("actRemoveAll", "Remove Al&l", &CMainWindow::OnRemoveAll);
    connect(m_listMenu, &QMenu::aboutToShow, this, &CMainWindow::UpdateCommandAvailability);

    // The shortcuts work whatever the menus last showed; the commands check for themselves.
    auto shortcut = [this](const char* name, QKeySequence keys, void (CMainWindow::*command)()) {
        auto* sc = new QShortcut(keys, this);
        sc->setObjectName(name);
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, command);
    };
    shortcut("shortcutAddFiles", QKeySequence(Qt::CTRL | Qt::Key_O), &CMainWindow::OnAddFiles);
    shortcut("shortcutRemove", QKeySequence(Qt::Key_Delete), &CMainWindow::OnRemove);
    shortcut("shortcutHelp", QKeySequence(Qt::Key_F1), &CMainWindow::OnHelpTopics);
}

void CMainWindow::BuildControls() {
    m_client = new QWidget(this);
    m_client->setObjectName("client");
    m_client->setGeometry(rect());

    struct Command {
        const char* name;
        const char* text;
        const char* tip;
        QRect geometry;
        void (CMainWindow::*command)();
        CSkinButton::Kind kind;
    };
    const Command commands[] = {
        {"addFilesButton",
         "&Add Files",
         "Add files",
         {12, 60, 112, 30},
         &CMainWindow::OnAddFiles,
         CSkinButton::Kind::kCommand},
        {"addFolderButton",
         "Add &Folder",
         "Add files from a folder",
         {12, 96, 112, 30},
         &CMainWindow::OnAddFolder,
         CSkinButton::Kind::kCommand},
        {"removeAllButton",
         "Remove A&ll",
         "Remove all files in list",
         {12, 132, 112, 30},
         &CMainWindow::OnRemoveAll,
         CSkinButton::Kind::kCommand},
        {"convertButton",
         "&Convert",
         "Convert all files",
         {12, 184, 112, 40},
         &CMainWindow::OnConvertAll,
         CSkinButton::Kind::kAccent},
        {"optionsButton",
         "&Options",
         "Options",
         {12, 300, 112, 30},
         &CMainWindow::OnOptions,
         CSkinButton::Kind::kCommand},
    };
    for (const Command& c : commands) {
        auto* button = new CSkinButton(c.text, m_client, c.kind);
        button->setObjectName(c.name);
        button->setToolTip(c.tip);
        button->setGeometry(c.geometry);
        connect(button, &QPushButton::clicked, this, c.command);
    }

    auto* formatLabel = new QLabel("Output format", m_client);
    formatLabel->setObjectName("outputFormatLabel");
    formatLabel->setGeometry(14, 240, 110, 16);
    m_format = new QComboBox(m_client);
    m_format->setObjectName("outputFormat");
    m_format->setToolTip("Output format");
    m_format->setGeometry(12, 258, 112, 26);

    auto* dropHint = new QLabel("Drop files or folders on the list to add them.", m_client);
    dropHint->setObjectName("dropHint");
    dropHint->setWordWrap(true);
    dropHint->setGeometry(14, 446, 110, 48);
    QPalette dim = dropHint->palette();
    dim.setColor(QPalette::WindowText, skin::kTextDim);
    dropHint->setPalette(dim);

    m_view = new CFileListView(m_client);
    m_view->setObjectName("fileList");
    m_view->setGeometry(132, 58, 557, 440);
    connect(m_view, &CFileListView::contextMenuWanted, this, [this](const QPoint& pos) {
        if (m_busyDepth) return;
        m_listMenu->popup(pos);
    });
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, [this] { OnPlaySource(); });

    auto* homepage = new CLinkButton(web::kSiteAddress, m_client);
    homepage->setObjectName("homepageLink");
    homepage->setToolTip(QString("Visit %1 Homepage").arg(kProductName));
    homepage->setGeometry(132, 508, homepage->sizeHint().width(), 20);
    connect(homepage, &QAbstractButton::clicked, this, &CMainWindow::OnHomepage);

    auto* version = new QLabel(QString("v%1").arg(web::kVersionText), m_client);
    version->setObjectName("versionLabel");
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    version->setGeometry(489, 508, 200, 20);
    version->setPalette(dim);

    struct Caption {
        const char* name;
        CCaptionButton::Glyph glyph;
        const char* tip;
        int x;
    };
    const Caption captions[] = {
        {"helpCaptionButton", CCaptionButton::Glyph::kHelp, "Help", kMainWindowWidth - 96},
        {"minimizeCaptionButton", CCaptionButton::Glyph::kMinimize, "Minimize",
         kMainWindowWidth - 66},
        {"closeCaptionButton", CCaptionButton::Glyph::kClose, "Close", kMainWindowWidth - 36},
    };
    for (const Caption& c : captions) {
        auto* button = new CCaptionButton(c.glyph, m_client);
        button->setObjectName(c.name);
        button->setToolTip(c.tip);
        button->move(c.x, 12);
        switch (c.glyph) {
            case CCaptionButton::Glyph::kHelp:
                connect(button, &QAbstractButton::clicked, this, [this, button] {
                    m_helpMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
                });
                break;
            case CCaptionButton::Glyph::kMinimize:
                connect(button, &QAbstractButton::clicked, this, &QWidget::showMinimized);
                break;
            case CCaptionButton::Glyph::kClose:
                connect(button, &QAbstractButton::clicked, this, &QWidget::close);
                break;
        }
    }
}

void CMainWindow::FillOutputFormats() {
    bool selected = false;
    for (const OutputFormatInfo& item : OutputFormatTable()) {
        if (!IsAvailable(item)) continue;
        m_format->addItem(Q(OutputFormatItemText(item)), item.code);
        // Every match is selected in turn: of two items with one code the later one stays.
        if (item.code == m_settings.OutputFormat) {
            m_format->setCurrentIndex(m_format->count() - 1);
            selected = true;
        }
    }
    if (!selected) {
        m_format->setCurrentIndex(0);
        m_settings.OutputFormat = m_format->count() ? m_format->itemData(0).toInt() : kFormatMp3;
    }
    m_format->view()->setMinimumWidth(160);
    connect(m_format, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_settings.OutputFormat = index >= 0 ? m_format->itemData(index).toInt() : kFormatMp3;
    });
}

void CMainWindow::FirstRunHelp() {
    int32_t firstRun = 1;
    if (m_store.OpenForWrite()) {
        if (!m_store.ReadInt(kOptionsGroup, "FirstRun", firstRun)) firstRun = 1;
        if (firstRun) m_store.WriteInt(kOptionsGroup, "FirstRun", 0);
        m_store.Close();
    }
    if (firstRun) ShowHelp(true);
}

void CMainWindow::ShowHelp(bool maximised) {
    const std::string index = m_shell.ProgramFolder() + kHelpIndex;
    if (!FileExists(index)) return;  // nothing to show, and nothing to say about it
    m_help = new CHelpWindow(Q(index), this);
    if (maximised)
        m_help->showMaximized();
    else
        m_help->show();
}

CAddingProgressDlg& CMainWindow::AddingWindow() {
    if (!m_adding) m_adding = new CAddingProgressDlg(this);
    return *m_adding;
}

// --- Adding files --------------------------------------------------------------------------

void CMainWindow::OnAddFiles() {
    if (m_busyDepth) return;
    std::vector<std::string> paths = m_shell.ChooseFiles("All Files (*)");
    if (paths.empty()) return;
    DrainMessageQueue();
    SetBusy(true);
    AddingWindow().Open(QString());
    AddPaths(paths);
    SetBusy(false);
    const std::string failures = m_list.TakeFailureMessage();
    if (!failures.empty()) m_shell.ShowMessage(failures, MessageIcon::kExclamation);
}

void CMainWindow::OnAddFolder() {
    if (m_busyDepth) return;
    std::string folder = m_shell.ChooseFolder("Please choose a folder:", m_settings.Folder);
    if (folder.empty()) return;
    m_settings.Folder = folder;
    SaveSettings(m_settings, m_store, kSaveFolder);
    AddDroppedPaths({folder});
}

void CMainWindow::AddDroppedPaths(const std::vector<std::string>& paths) {
    if (m_busyDepth || paths.empty()) return;
    DrainMessageQueue();
    SetBusy(true);
    CAddingProgressDlg& adding = AddingWindow();
    adding.Open("Searching files...");
    DrainMessageQueue();
    std::vector<std::string> collected;
    for (const std::string& path : paths) {
        if (FolderExists(path)) {
            std::vector<std::string> files = CollectFolder(path, m_settings);
            collected.insert(collected.end(), files.begin(), files.end());
        } else if (std::string accepted = AcceptPath(path, m_settings); !accepted.empty()) {
            collected.push_back(accepted);
        }
    }
    if (collected.empty())
        adding.hide();
    else
        AddPaths(collected);
    SetBusy(false);
    const std::string failures = m_list.TakeFailureMessage();
    if (!failures.empty()) m_shell.ShowMessage(failures, MessageIcon::kExclamation);
}

void CMainWindow::AddPaths(const std::vector<std::string>& paths) {
    CAddingProgressDlg& adding = AddingWindow();
    const int count = static_cast<int>(paths.size());
    adding.SetRange(count);
    for (int i = 0; i < count; ++i) {
        adding.SetText(QString("Adding file %1 of %2...").arg(i + 1).arg(count));
        adding.Step();
        AddOneFile(paths[i]);
        DrainMessageQueue();
        if (adding.IsCancelled()) break;
    }
    adding.hide();
}

int CMainWindow::AddOneFile(const std::string& path) {
    const size_t before = m_list.Count();
    const int failedBefore = m_list.FailedCount();
    m_list.AddFiles({path});
    if (m_list.Count() > before) return m_view->AppendEntry(&m_list.Entry(m_list.Count() - 1));
    return m_list.FailedCount() > failedBefore ? -1 : 0;
}

// --- Removing ------------------------------------------------------------------------------

void CMainWindow::RemoveRowAndEntry(int row) {
    FileEntry* entry = m_view->EntryAt(row);
    m_view->RemoveRow(row);
    std::vector<FileEntry*> entries = m_list.Entries();
    auto it = std::find(entries.begin(), entries.end(), entry);
    if (it != entries.end()) m_list.Remove(static_cast<size_t>(it - entries.begin()));
}

void CMainWindow::OnRemove() {
    if (m_busyDepth) return;
    std::vector<int> rows = m_view->SelectedRows();
    if (rows.empty()) {
        m_shell.ShowMessage(kSelectAFile, MessageIcon::kInformation);
        return;
    }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) RemoveRowAndEntry(*it);
}

void CMainWindow::OnRemoveAll() {
    if (m_busyDepth) return;
    if (m_view->RowCount() == 0) {
        m_shell.ShowMessage(kListEmpty, MessageIcon::kInformation);
        return;
    }
    m_view->RemoveAllRows();
    m_list.Clear();
}

// --- Play and Browse -----------------------------------------------------------------------

FileEntry* CMainWindow::SelectedEntry(bool single) const {
    std::vector<int> rows = m_view->SelectedRows();
    if (rows.empty() || (single && rows.size() != 1)) return nullptr;
    return m_view->EntryAt(rows.front());
}

void CMainWindow::OnPlaySource() {
    if (m_busyDepth) return;
    if (FileEntry* entry = SelectedEntry(false)) {
        CWaitCursor wait;
        m_shell.OpenFile(entry->path);
    }
}

void CMainWindow::OnPlayDestination() {
    if (m_busyDepth) return;
    FileEntry* entry = SelectedEntry(true);
    if (!entry || entry->outputPath.empty()) return;
    CWaitCursor wait;
    m_shell.OpenFile(entry->outputPath);
}

void CMainWindow::OnBrowseSource() {
    if (m_busyDepth) return;
    if (FileEntry* entry = SelectedEntry(false)) m_shell.ShowInFileManager(entry->path);
}

void CMainWindow::OnBrowseDestination() {
    if (m_busyDepth) return;
    FileEntry* entry = SelectedEntry(true);
    if (!entry || entry->outputPath.empty()) return;
    m_shell.ShowInFileManager(entry->outputPath);
}

void CMainWindow::UpdateCommandAvailability() {
    const bool any = m_view->RowCount() > 0;
    const std::vector<int> selected = m_view->SelectedRows();
    const bool one = selected.size() == 1;
    const bool output = one && !m_view->EntryAt(selected.front())->outputPath.empty();
    m_actRemoveAll->setEnabled(any);
    m_actConvertAll->setEnabled(any);
    m_actRemove->setEnabled(!selected.empty());
    m_actConvertSelected->setEnabled(!selected.empty());
    m_actPlaySource->setEnabled(one);
    m_actBrowseSource->setEnabled(one);
    m_actPlayDest->setEnabled(output);
    m_actBrowseDest->setEnabled(output);
}

// --- Converting ----------------------------------------------------------------------------

void CMainWindow::OnConvertSelected() {
    if (m_busyDepth) return;
    std::vector<int> rows = m_view->SelectedRows();
    if (rows.empty()) {
        m_shell.ShowMessage(kSelectAFile, MessageIcon::kInformation);
        return;
    }
    ConvertRows(rows);
}

void CMainWindow::OnConvertAll() {
    if (m_busyDepth) return;
    if (m_view->RowCount() == 0) {
        m_shell.ShowMessage(kListEmpty, MessageIcon::kInformation);
        return;
    }
    std::vector<int> rows(static_cast<size_t>(m_view->RowCount()));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    ConvertRows(rows);
}

void CMainWindow::ConvertRows(const std::vector<int>& rows) {
    std::vector<FileEntry*> entries;
    for (int row : rows) entries.push_back(m_view->EntryAt(row));
    CConvertProgressDlg progress(this);
    m_driver.ConvertFiles(entries, rows, progress, *this);
}

void CMainWindow::SetStatus(int row, const std::string& text) {
    m_view->SetStatus(row, Q(text));
}

void CMainWindow::EnsureVisible(int row) {
    m_view->EnsureRowVisible(row);
}

void CMainWindow::SetBusy(bool busy) {
    if (busy) {
        if (m_busyDepth++ == 0) {
            m_client->setEnabled(false);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    } else if (m_busyDepth > 0 && --m_busyDepth == 0) {
        m_client->setEnabled(true);
        QApplication::restoreOverrideCursor();
        // The progress window had the focus; without this it would be lost with it.
        if (isVisible()) activateWindow();
    }
}

// --- Options, help and the web -------------------------------------------------------------

void CMainWindow::OnOptions() {
    if (m_busyDepth) return;
    std::unique_ptr<COptSheet> sheet;
    {
        CWaitCursor wait;
        sheet = std::make_unique<COptSheet>(m_shell, CopyIn(m_settings), m_wmaOffers, this);
        sheet->SetStartPage(m_settings.OptStartPageIndex);
        sheet->CentreOnOwner();
    }
    const int result = m_shell.RunModal(*sheet);
    m_settings.OptStartPageIndex = sheet->ActivePageIndex();
    if (result != QDialog::Accepted) return;
    CopyOut(sheet->Values(), m_settings);
    RebuildExtFilter(m_settings);
    SaveSettings(m_settings, m_store, kSaveOptions);
}

void CMainWindow::OnHelpTopics() {
    if (m_busyDepth) return;
    CWaitCursor wait;
    if (m_help) {
        if (m_help->isMinimized()) m_help->showNormal();
        m_help->raise();
        m_help->activateWindow();
        return;
    }
    ShowHelp(false);
}

void CMainWindow::OpenWebCommand(const char* target) {
    if (m_busyDepth) return;
    CWaitCursor wait;
    m_shell.OpenLink(target);
}

void CMainWindow::OnTellAFriend() {
    OpenWebCommand(web::kTellAFriend);
}

void CMainWindow::OnFeedback() {
    OpenWebCommand(web::kSupportMail);
}

void CMainWindow::OnHomepage() {
    OpenWebCommand(web::kHomepage);
}

void CMainWindow::OnCheckLatestVersion() {
    OpenWebCommand(web::kUpdateCheck);
}

void CMainWindow::OnAbout() {
    if (m_busyDepth) return;
    CAboutDlg about(m_shell, this);
    about.CentreOnOwner();
    m_shell.RunModal(about);
}

// --- Window behaviour ----------------------------------------------------------------------

void CMainWindow::closeEvent(QCloseEvent* event) {
    // A run or an adding loop is still on the stack and uses this window: it has to end first.
    if (m_busyDepth) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CMainWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();  // the window ends only through Close
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CMainWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    skin::PaintWindowBackground(p, rect(), kProductName, "batch audio converter");
}

void CMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_busyDepth && !LocalPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void CMainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!m_busyDepth) event->acceptProposedAction();
}

void CMainWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (m_busyDepth || paths.empty()) return;
    event->acceptProposedAction();
    // Added after the drop has finished, so that the program the files came from is not kept
    // waiting while they are opened.
    QMetaObject::invokeMethod(
        this, [this, paths] { AddDroppedPaths(paths); }, Qt::QueuedConnection);
}

}  // namespace brevimo
