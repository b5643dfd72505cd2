// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QSizeGrip>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

#include "app/AboutDlg.h"
#include "app/FileAdding.h"
#include "app/FileListView.h"
#include "app/HelpWindow.h"
#include "app/OptSheet.h"
#include "app/ProgressWindows.h"
#include "app/ShellUtils.h"
#include "app/Startup.h"
#include "app/WebEndpoints.h"
#include "app/WindowParallelRun.h"
#include "app/WindowShell.h"
#include "base/PathUtils.h"
#include "convert/driver/NamePattern.h"
#include "convert/routines/OutputFormats.h"
#include "widgets/Skin.h"
#include "widgets/SkinButtons.h"
#include "widgets/SkinDialog.h"

namespace brevimo {

namespace {

// Runs the program's main window: a frameless dialog with a command column, the file list, a
// format box, a foot line, and menus and shortcuts that reach the same commands. Files come in
// through a CAddingJob whose workers probe them in the background; a timer and queued calls drain
// finished results in time-limited batches into the CFileList and the view. Conversions go through
// the driver, either one at a time or in a parallel run, and report back through SetStatus and
// SetOutcome, which record each row's last outcome for the run summary. A busy depth and IsAdding
// gate every command, and closing waits until an adding or a run has ended.
constexpr const char* kSelectAFile = "You should select a file at least.";
constexpr const char* kListEmpty = "There aren't files in list.";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Sizes of the design, grown with the desktop's font.
int Scaled(int pixels) {
    // At a font scale of 1.5, Scaled(30) is 45 pixels.
    return qRound(pixels * skin::FontScale());
}

// The widget's palette with the dimmed text of hints and the version.
QPalette DimPalette(const QWidget* widget) {
    QPalette dim = widget->palette();
    dim.setColor(QPalette::WindowText, skin::kTextDim);
    return dim;
}

std::vector<std::string> LocalPaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (!mime || !mime->hasUrls()) return paths;
    // Only local files count; other URLs in the drop are ignored.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

}  // namespace

std::vector<std::string> CommandLinePaths(const QStringList& arguments,
                                          const QString& currentFolder) {
    std::vector<std::string> paths;
    const QDir here(currentFolder);
    // Starts at 1 because the first argument is the program itself; empty arguments are skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.isEmpty()) continue;
        // Relative arguments are resolved against currentFolder and cleaned: with folder
        // "/home/u", "music/../a.mp3" becomes "/home/u/a.mp3".
        QString path = QDir::cleanPath(here.absoluteFilePath(argument));
        // Existing folders end in '/'; any other path is left as it is.
        if (QFileInfo(path).isDir() && !path.endsWith('/')) path += '/';
        paths.push_back(path.toStdString());
    }
    return paths;
}

QString AddingProgressText(size_t done, size_t total) {
    QLocale locale;
    // The C locale is replaced by English, as for the collator, so counts are grouped: 12345 reads
    // "12,345".
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
    return QString("Adding %1 of %2 files\u2026")
        .arg(locale.toString(static_cast<qulonglong>(done)),
             locale.toString(static_cast<qulonglong>(total)));
}

std::string RunSummaryText(const RunCounts& counts) {
    std::string text = std::to_string(counts.converted) + " converted, " +
                       std::to_string(counts.failed) + " failed, " +
                       std::to_string(counts.skipped) + " skipped";
    // The cancelled count appears only when it is not zero: 3 converted and 1 failed, with none
    // skipped or cancelled, gives "3 converted, 1 failed, 0 skipped".
    if (counts.cancelled) text += ", " + std::to_string(counts.cancelled) + " cancelled";
    return text;
}

CMainWindow::CMainWindow(IWindowShell& shell, ISettingsStore& store, const SourceMakers& sources,
                         const web::WebAddresses& addresses, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowSystemMenuHint),
      m_shell(shell),
      m_addresses(addresses),
      m_store(store),
      m_settings(shell.DocumentsFolder()),
      m_list(sources),
      m_driver(m_settings, shell, sources) {
    setObjectName("mainWindow");
    m_shell.SetOwner(this);
    // The driver reads the WMA formats through this pointer; m_wmaOffers fills the same list
    // through EnsureWmaRuntime.
    m_driver.wmaFormats = &m_wmaFormats;
    // The WMA page offers what the runtime can encode, asking for the runtime when it is missing.
    m_wmaOffers = [this] {
        std::vector<WmaOffer> offers;
        // When EnsureWmaRuntime returns false, the sheet gets no offers.
        if (EnsureWmaRuntime(m_shell, m_wmaFormats))
            for (const WmaFormat& f : m_wmaFormats)
                offers.push_back({f.sampleRate, f.bitrate, f.channels});
        return offers;
    };

    // A default sound font is installed only when none is set yet.
    if (!m_driver.defaultSoundFont)
        m_driver.defaultSoundFont = InstallDefaultSoundFont(m_shell.ProgramFolder());
    LoadSettings(m_settings, m_store);

    setWindowTitle(kProductName);
    setWindowIcon(skin::ProgramIcon());
    setFont(skin::DialogFont());
    new CWindowDragger(this);

    BuildMenus();
    BuildControls();
    // The design size is the smallest the window may get.
    setMinimumSize(DesignSize());
    RestoreWindowSize();
    // After sizing, the frame is centred on the primary screen's free area.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    FillOutputFormats();
    setAcceptDrops(true);
    findChild<QWidget*>("addFilesButton")->setFocus();
    FirstRunHelp();
}

CMainWindow::~CMainWindow() {
    m_addingJob.reset();  // its workers read the list
    if (m_help) m_help->close();
    // The view's rows point at the list's entries, so the rows go before the entries.
    m_view->RemoveAllRows();
    m_list.Clear();
    SaveSettings(m_settings, m_store, kSaveWindow);
    SaveWindowSize();
}

QSize CMainWindow::DesignSize() const {
    const double scale = skin::FontScale();
    return {qRound(kMainWindowWidth * scale), qRound(kMainWindowHeight * scale)};
}

void CMainWindow::RestoreWindowSize() {
    QSize size = DesignSize();
    if (m_store.OpenForRead()) {
        int32_t width = 0, height = 0;
        if (m_store.ReadInt(kOptionsGroup, "WindowWidth", width) &&
            m_store.ReadInt(kOptionsGroup, "WindowHeight", height))
            size = size.expandedTo(QSize(width, height));
        m_store.Close();
    }
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size()).expandedTo(DesignSize());
    resize(size);
}

void CMainWindow::SaveWindowSize() {
    // A minimized or maximized window leaves the last normal size stored.
    if (isMinimized() || isMaximized() || !m_store.OpenForWrite()) return;
    m_store.WriteInt(kOptionsGroup, "WindowWidth", width());
    m_store.WriteInt(kOptionsGroup, "WindowHeight", height());
    m_store.Close();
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
    // The web entries whose address the build has; with none, one separator is left.
    const bool hasHomepage = !m_addresses.homepage.empty();
    if (hasHomepage) addHelp("actTellAFriend", "&Tell A Friend", &CMainWindow::OnTellAFriend);
    if (!m_addresses.supportMail.empty())
        addHelp("actFeedback", "&Feedback and Support", &CMainWindow::OnFeedback);
    if (hasHomepage) addHelp("actHomepage", "Home&page", &CMainWindow::OnHomepage);
    if (!m_addresses.updateCheck.empty())
        addHelp("actCheckLatestVersion", "&Check Latest Version",
                &CMainWindow::OnCheckLatestVersion);
    // Help Topics is followed by a separator; when no web entry was added, that separator is still
    // the last action and no second one is added.
    if (!m_helpMenu->actions().back()->isSeparator()) m_helpMenu->addSeparator();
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
    // Enabled states are worked out each time the menu opens, from the current selection and
    // adding state.
    connect(m_listMenu, &QMenu::aboutToShow, this, &CMainWindow::UpdateCommandAvailability);

    // The shortcuts work whatever the menus last showed; the commands check for themselves.
    auto shortcut = [this](const char* name, QKeySequence keys, void (CMainWindow::*command)()) {
        auto* sc = new QShortcut(keys, this);
        sc->setObjectName(name);
        // WindowShortcut makes each key work while the focus is anywhere in this window.
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, command);
    };
    shortcut("shortcutAddFiles", QKeySequence(Qt::CTRL | Qt::Key_O), &CMainWindow::OnAddFiles);
    shortcut("shortcutRemove", QKeySequence(Qt::Key_Delete), &CMainWindow::OnRemove);
    shortcut("shortcutHelp", QKeySequence(Qt::Key_F1), &CMainWindow::OnHelpTopics);
    shortcut("shortcutAbout", QKeySequence(Qt::CTRL | Qt::Key_F1), &CMainWindow::OnAbout);
}

void CMainWindow::BuildControls() {
    m_client = new QWidget(this);
    m_client->setObjectName("client");
    // The dialog's own layout holds only m_client, so disabling m_client in SetBusy disables every
    // control at once, the caption buttons included.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_client);

    std::vector<QWidget*> captionButtons;
    QWidget* captionBox = BuildCaptionBand(captionButtons);
    std::vector<QWidget*> order;  // the tab order
    // Each builder appends its focusable widgets to order as it makes them, so the tab order
    // follows the build order.
    QVBoxLayout* column = BuildCommandColumn(order);
    BuildFileList(order);
    QHBoxLayout* foot = BuildFoot(order);

    auto* body = new QGridLayout(m_client);
    body->setContentsMargins(12, 0, 2, 2);
    body->setHorizontalSpacing(8);
    body->setVerticalSpacing(6);
    // Row 0 is the caption band across both columns, row 1 holds the command column and the list,
    // and row 2 is the foot.
    body->addWidget(captionBox, 0, 0, 1, 2);
    body->addLayout(column, 1, 0);
    body->addWidget(m_view, 1, 1);
    body->addLayout(foot, 2, 0, 1, 2);
    body->setColumnMinimumWidth(0, Scaled(112));
    // Kept so that FillOutputFormats can widen column 0 to fit the longest format name.
    m_commandColumn = body;
    // Only the list's column and row take the extra space when the window grows.
    body->setColumnStretch(1, 1);
    body->setRowStretch(1, 1);
    body->setContentsMargins(12, 0, 2, 2);
    foot->setContentsMargins(0, 0, 0, 0);
    column->setContentsMargins(0, Scaled(14), 0, 0);

    // Tab follows the layout: the left column, the list, the foot, then the caption buttons.
    order.insert(order.end(), captionButtons.begin(), captionButtons.end());
    // Each widget is chained to the next: order {a, b, c} gives a to b and b to c.
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// The caption band: the title is painted; Help, Minimize and Close sit at its right end.
QWidget* CMainWindow::BuildCaptionBand(std::vector<QWidget*>& order) {
    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(0, 0, 12, 0);
    captionRow->setSpacing(6);
    captionRow->addStretch();
    struct Caption {
        const char* name;
        CCaptionButton::Glyph glyph;
        const char* tip;
    };
    const Caption captions[] = {
        {"helpCaptionButton", CCaptionButton::Glyph::kHelp, "Help"},
        {"minimizeCaptionButton", CCaptionButton::Glyph::kMinimize, "Minimize"},
        {"closeCaptionButton", CCaptionButton::Glyph::kClose, "Close"},
    };
    // Each caption button joins the list passed in, which BuildControls puts last in the tab
    // order.
    for (const Caption& c : captions) {
        auto* button = new CCaptionButton(c.glyph, m_client);
        button->setObjectName(c.name);
        button->setToolTip(c.tip);
        captionRow->addWidget(button);
        order.push_back(button);
        switch (c.glyph) {
            case CCaptionButton::Glyph::kHelp:
                connect(button, &QAbstractButton::clicked, this, [this, button] {
                    // The help menu drops down from the button's bottom-left corner.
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
    auto* captionBox = new QWidget(m_client);
    // Fixed at the skin's band height, where paintEvent draws the title.
    captionBox->setFixedHeight(skin::kBandHeight);
    captionBox->setLayout(captionRow);
    return captionBox;
}

// The left column, top to bottom as the keyboard reaches it: the commands, the output format,
// Options and the drop hint.
QVBoxLayout* CMainWindow::BuildCommandColumn(std::vector<QWidget*>& order) {
    struct Command {
        const char* name;
        const char* text;
        const char* tip;
        int height;
        int spaceBefore;
        void (CMainWindow::*command)();
        CSkinButton::Kind kind;
    };
    const Command commands[] = {
        {"addFilesButton", "&Add Files", "Add files", 30, 0, &CMainWindow::OnAddFiles,
         CSkinButton::Kind::kCommand},
        {"addFolderButton", "Add &Folder", "Add files from a folder", 30, 0,
         &CMainWindow::OnAddFolder, CSkinButton::Kind::kCommand},
        {"removeAllButton", "Remove A&ll", "Remove all files in list", 30, 0,
         &CMainWindow::OnRemoveAll, CSkinButton::Kind::kCommand},
        {"convertButton", "&Convert", "Convert all files", 40, 16, &CMainWindow::OnConvertAll,
         CSkinButton::Kind::kAccent},
    };
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const Command& c : commands) {
        auto* button = new CSkinButton(c.text, m_client, c.kind);
        button->setObjectName(c.name);
        button->setToolTip(c.tip);
        button->setMinimumHeight(Scaled(c.height));
        // Heights and gaps scale with the font like every design size here; only Convert has a gap
        // before it.
        if (c.spaceBefore) column->addSpacing(Scaled(c.spaceBefore));
        column->addWidget(button);
        order.push_back(button);
        connect(button, &QPushButton::clicked, this, c.command);
    }
    column->addSpacing(Scaled(10));
    auto* formatLabel = new QLabel("Output forma&t", m_client);
    formatLabel->setObjectName("outputFormatLabel");
    column->addWidget(formatLabel);
    m_format = new QComboBox(m_client);
    m_format->setObjectName("outputFormat");
    m_format->setToolTip("Output format");
    m_format->setMinimumHeight(Scaled(26));
    // Wide enough for the longest item, so no format is cut off in the closed box.
    m_format->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_format->setMinimumContentsLength(4);
    m_format->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The label's &t mnemonic moves the focus to the box.
    formatLabel->setBuddy(m_format);
    column->addWidget(m_format);
    order.push_back(m_format);
    column->addSpacing(Scaled(10));
    auto* options = new CSkinButton("&Options", m_client);
    options->setObjectName("optionsButton");
    options->setToolTip("Options");
    options->setMinimumHeight(Scaled(30));
    connect(options, &QPushButton::clicked, this, &CMainWindow::OnOptions);
    column->addWidget(options);
    order.push_back(options);
    column->addStretch();

    auto* dropHint = new QLabel("Drop files or folders on the list to add them.", m_client);
    dropHint->setObjectName("dropHint");
    dropHint->setWordWrap(true);
    // It wraps instead of widening the column, into three lines at the narrowest.
    dropHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    dropHint->setMinimumHeight(dropHint->fontMetrics().lineSpacing() * 3 + 2);
    dropHint->setPalette(DimPalette(dropHint));
    column->addWidget(dropHint);
    m_dropHint = dropHint;

    // While files are added: how far it is, and a way to stop it.
    m_addingPanel = new QWidget(m_client);
    m_addingPanel->setObjectName("addingPanel");
    auto* panel = new QVBoxLayout(m_addingPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(4);
    m_addingText = new QLabel(m_addingPanel);
    m_addingText->setObjectName("addingText");
    m_addingText->setWordWrap(true);
    m_addingText->setTextFormat(Qt::PlainText);
    m_addingText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    m_addingBar = new QProgressBar(m_addingPanel);
    m_addingBar->setObjectName("addingBar");
    m_addingBar->setTextVisible(false);
    m_addingBar->setMaximumHeight(Scaled(12));
    auto* cancel = new CSkinButton("Cancel", m_addingPanel);
    cancel->setObjectName("addingCancel");
    cancel->setToolTip("Stop adding files");
    cancel->setMinimumHeight(Scaled(26));
    connect(cancel, &QPushButton::clicked, this, &CMainWindow::CancelAdding);
    panel->addWidget(m_addingText);
    panel->addWidget(m_addingBar);
    panel->addWidget(cancel);
    // Hidden until StartAdding shows it in place of the drop hint.
    m_addingPanel->hide();
    column->addWidget(m_addingPanel);
    return column;
}

// The file list, with its context menu and a double click that plays the source.
void CMainWindow::BuildFileList(std::vector<QWidget*>& order) {
    m_view = new CFileListView(m_client);
    m_view->setObjectName("fileList");
    m_view->setMinimumSize(Scaled(400), Scaled(200));
    connect(m_view, &CFileListView::contextMenuWanted, this, [this](const QPoint& pos) {
        // No menu while a run keeps the window busy.
        if (m_busyDepth) return;
        m_listMenu->popup(pos);
    });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this] { OnPlaySource(); });
    // A sort asked for while files come in is made again over every row once they are in.
    connect(m_view, &CFileListView::sorted, this, [this] {
        if (IsAdding()) m_sortedWhileAdding = true;
    });
    order.push_back(m_view);
}

// The foot: homepage (when the build has one), the last run's summary, the version and a grip
// to resize by.
QHBoxLayout* CMainWindow::BuildFoot(std::vector<QWidget*>& order) {
    CLinkButton* homepage = nullptr;
    // With no homepage address the link is not made and takes no tab stop.
    if (!m_addresses.homepage.empty()) {
        homepage = new CLinkButton(QString::fromStdString(m_addresses.SiteName()), m_client);
        homepage->setObjectName("homepageLink");
        homepage->setToolTip(QString("Visit %1 Homepage").arg(kProductName));
        connect(homepage, &QAbstractButton::clicked, this, &CMainWindow::OnHomepage);
        order.push_back(homepage);
    }

    m_summary = new QLabel(m_client);
    m_summary->setObjectName("runSummary");
    // The summary and the link stay hidden until ReportRun; the link shows only when a run left an
    // output path.
    m_summary->hide();
    auto* openOutput = new CLinkButton("Open output folder", m_client);
    openOutput->setObjectName("openOutputFolderLink");
    openOutput->setToolTip("Show the converted files in the file manager");
    openOutput->hide();
    connect(openOutput, &QAbstractButton::clicked, this, &CMainWindow::OnOpenOutputFolder);
    m_openOutput = openOutput;
    order.push_back(openOutput);

    auto* version = new QLabel(QString("v%1").arg(web::kVersionText), m_client);
    version->setObjectName("versionLabel");
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    version->setPalette(DimPalette(version));
    auto* grip = new QSizeGrip(m_client);
    grip->setObjectName("sizeGrip");

    auto* foot = new QHBoxLayout;
    foot->setSpacing(12);
    if (homepage) foot->addWidget(homepage);
    foot->addStretch();
    foot->addWidget(m_summary);
    foot->addWidget(openOutput);
    foot->addStretch();
    foot->addWidget(version);
    foot->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    return foot;
}

void CMainWindow::FillOutputFormats() {
    bool selected = false;
    for (const OutputFormatInfo& item : OutputFormatTable()) {
        // Formats IsAvailable rejects are not offered.
        if (!IsAvailable(item)) continue;
        m_format->addItem(Q(OutputFormatItemText(item)), item.code);
        // Every match is selected in turn: of two items with one code the later one stays.
        if (item.code == m_settings.OutputFormat) {
            m_format->setCurrentIndex(m_format->count() - 1);
            selected = true;
        }
    }
    // A stored format that is not offered falls back to the first item, or to the MP3 code when
    // the box is empty, and the setting is rewritten to match.
    if (!selected) {
        m_format->setCurrentIndex(0);
        m_settings.OutputFormat = m_format->count() ? m_format->itemData(0).toInt() : kFormatMp3;
    }
    m_format->view()->setMinimumWidth(160);
    // The left column is as wide as the longest format name needs, and no wider.
    int longest = 0;
    for (int i = 0; i < m_format->count(); ++i)
        longest = std::max(longest, m_format->fontMetrics().horizontalAdvance(m_format->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(m_format);
    // The style adds the frame and the arrow to the text's size, giving the width of a closed box
    // that shows that text.
    const QSize needed = m_format->style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(longest, m_format->fontMetrics().height()), m_format);
    m_commandColumn->setColumnMinimumWidth(
        0, std::max(qRound(112 * skin::FontScale()), needed.width() + 4));
    connect(m_format, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Changes reach the settings at once; index -1, an emptied box, gives the MP3 code.
        m_settings.OutputFormat = index >= 0 ? m_format->itemData(index).toInt() : kFormatMp3;
    });
}

void CMainWindow::FirstRunHelp() {
    int32_t firstRun = 1;
    if (m_store.OpenForWrite()) {
        // A missing value counts as a first run. The flag is set to 0 at once, so only this start
        // shows the help; if the store cannot be opened for writing, firstRun stays 1 and the help
        // opens at every start.
        if (!m_store.ReadInt(kOptionsGroup, "FirstRun", firstRun)) firstRun = 1;
        if (firstRun) m_store.WriteInt(kOptionsGroup, "FirstRun", 0);
        m_store.Close();
    }
    // The first run opens the help maximised.
    if (firstRun) ShowHelp(true);
}

void CMainWindow::ShowHelp(bool maximised) {
    // kHelpIndex is relative and is appended to the program folder.
    const std::string index = m_shell.ProgramFolder() + kHelpIndex;
    if (!FileExists(index)) return;  // nothing to show, and nothing to say about it
    m_help = new CHelpWindow(Q(index), this);
    if (maximised)
        m_help->showMaximized();
    else
        m_help->show();
}

// --- Adding files --------------------------------------------------------------------------

void CMainWindow::OnAddFiles() {
    // Nothing happens while busy or while files are still coming in; the Ctrl+O shortcut reaches
    // here too.
    if (m_busyDepth || IsAdding()) return;
    std::vector<std::string> paths = m_shell.ChooseFiles("All Files (*)");
    if (paths.empty()) return;
    // Chosen files are added with search set to false; folders and drops pass true.
    StartAdding(std::move(paths), false);
}

void CMainWindow::OnAddFolder() {
    if (m_busyDepth || IsAdding()) return;
    std::string folder = m_shell.ChooseFolder("Please choose a folder:", m_settings.Folder);
    if (folder.empty()) return;
    // The folder is remembered and saved before the adding starts.
    m_settings.Folder = folder;
    SaveSettings(m_settings, m_store, kSaveFolder);
    // A chosen folder goes the same way as a dropped one.
    AddDroppedPaths({folder});
}

void CMainWindow::AddDroppedPaths(const std::vector<std::string>& paths) {
    if (m_busyDepth || IsAdding() || paths.empty()) return;
    StartAdding(paths, true);
}

void CMainWindow::AddAtStart(const std::vector<std::string>& paths) {
    // Paths may arrive before the window is shown and wait in m_startPaths; once it is visible,
    // showEvent(nullptr) schedules them at once.
    m_startPaths.insert(m_startPaths.end(), paths.begin(), paths.end());
    if (isVisible()) showEvent(nullptr);
}

void CMainWindow::showEvent(QShowEvent* event) {
    // A null event means AddAtStart made the call, not Qt.
    if (event) QDialog::showEvent(event);
    if (m_startPaths.empty()) return;
    // Added once the window is on screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::vector<std::string> paths;
            // Swapping empties m_startPaths first, so a later show does not add them again.
            paths.swap(m_startPaths);
            AddDroppedPaths(paths);
        },
        Qt::QueuedConnection);
}

bool CMainWindow::IsAdding() const {
    return m_addingJob != nullptr;
}

void CMainWindow::StartAdding(std::vector<std::string> paths, bool search) {
    // The files are opened as many at once as files are converted, and never one at a time.
    const int workers =
        std::max(2, ValidSimultaneousConversions(m_settings.SimultaneousConversions));
    // A sort from an earlier adding does not count for this one.
    m_sortedWhileAdding = false;
    // The last files are taken as soon as they are ready, not at the timer's next turn.
    auto finished = [this] {
        QMetaObject::invokeMethod(this, &CMainWindow::TakeAddedFiles, Qt::QueuedConnection);
    };
    m_addingJob = std::make_unique<CAddingJob>(m_list, m_settings, std::move(paths), search,
                                               workers, finished);
    m_addingText->setText("Searching files...");
    // A range of 0 to 0 shows a busy bar while the job is still searching.
    m_addingBar->setRange(0, 0);
    m_dropHint->hide();
    m_addingPanel->show();
    UpdateAddingControls();
    // The timer is made on the first adding and reused for later ones.
    if (!m_addingTimer) {
        m_addingTimer = new QTimer(this);
        // 25 batches a second: the list grows at an even pace, and a batch is small enough
        // that the window's other events are never kept waiting long.
        m_addingTimer->setInterval(40);
        connect(m_addingTimer, &QTimer::timeout, this, &CMainWindow::TakeAddedFiles);
    }
    m_addingTimer->start();
}

void CMainWindow::TakeAddedFiles() {
    if (!m_addingJob) return;
    // Read before taking: once the workers have stopped, what is taken now is all there is.
    const bool finished = m_addingJob->Finished();
    // A cancelled job's results are never listed; only the end check below still runs.
    if (!m_addingJob->Cancelled()) {
        QElapsedTimer spent;
        spent.start();
        std::vector<FileEntry*> added;
        std::vector<QCollatorSortKey> nameKeys;
        for (;;) {
            // Up to 4096 results at a time, repeated until none are ready or 25 ms have passed.
            std::vector<CAddingJob::Result> ready = m_addingJob->TakeReady(4096);
            if (ready.empty()) break;
            for (CAddingJob::Result& r : ready) {
                // A path the list does not add gets no row.
                if (m_list.AddProbed(r.path, std::move(r.probed)) != AddResult::kAdded) continue;
                // The entry AddProbed just added is the list's last.
                FileEntry* entry = &m_list.Entry(m_list.Count() - 1);
                added.push_back(entry);
                // The worker's key is of the path it opened; an entry listed under another
                // name gets its own.
                nameKeys.push_back(r.nameKey && entry->path == r.path
                                       ? std::move(*r.nameKey)
                                       : FileNameSortKey(entry->path));
            }
            if (spent.elapsed() > 25) break;  // the rest comes with the next batch
        }
        // One append for the whole batch: one insert signal and at most one scroll to the bottom.
        m_view->AppendEntries(added, std::move(nameKeys));
        // While the job is searching, the total is unknown and the bar stays busy.
        if (!m_addingJob->Searching()) {
            const size_t total = m_addingJob->Total();
            m_addingText->setText(AddingProgressText(m_addingJob->Taken(), total));
            // The bar counts in steps of a thousandth, so that any count fits its range.
            m_addingBar->setRange(0, 1000);
            // Taking 3 of 7 gives 428; a total of 0 shows the bar full.
            m_addingBar->setValue(total ? static_cast<int>(m_addingJob->Taken() * 1000 / total)
                                        : 1000);
        }
    }
    // The adding ends only once the workers are done and every result is listed, or it was
    // cancelled; the 25 ms limit can leave results after the workers finish.
    if (finished && (m_addingJob->Cancelled() || m_addingJob->Taken() == m_addingJob->Total()))
        EndAdding();
    else if (finished)  // the rest right after the window's other events, not a turn later
        QMetaObject::invokeMethod(this, &CMainWindow::TakeAddedFiles, Qt::QueuedConnection);
}

void CMainWindow::CancelAdding() {
    // Repeated cancels do nothing.
    if (!m_addingJob || m_addingJob->Cancelled()) return;
    m_addingJob->Cancel();
    m_addingText->setText("Cancelling...");
    // The workers finish the files they have open; nothing more is listed.
    TakeAddedFiles();
}

void CMainWindow::EndAdding() {
    m_addingTimer->stop();
    // Resetting the job is what makes IsAdding false for the controls updated below.
    m_addingJob.reset();
    m_addingPanel->hide();
    m_dropHint->show();
    UpdateAddingControls();
    // A header click during the adding sorted only the rows in by then; now the whole list is
    // sorted again.
    if (m_sortedWhileAdding) m_view->SortAgain();
    m_sortedWhileAdding = false;
    // Problems the list collected during the adding are shown once, after it ends.
    const std::string failures = m_list.TakeFailureMessage();
    if (!failures.empty()) m_shell.ShowMessage(failures, MessageIcon::kExclamation);
    if (m_closeAfterAdding) {
        m_closeAfterAdding = false;
        // A close asked for during the adding is queued, so it runs after this call returns.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void CMainWindow::UpdateAddingControls() {
    const bool free = !IsAdding();
    // Buttons are found by name, and a missing one is skipped.
    for (const char* name :
         {"addFilesButton", "addFolderButton", "removeAllButton", "convertButton", "optionsButton"})
        if (auto* w = findChild<QWidget*>(name)) w->setEnabled(free);
    UpdateCommandAvailability();
}

// --- Removing ------------------------------------------------------------------------------

void CMainWindow::OnRemove() {
    if (m_busyDepth || IsAdding()) return;
    std::vector<int> rows = m_view->SelectedRows();
    if (rows.empty()) {
        m_shell.ShowMessage(kSelectAFile, MessageIcon::kInformation);
        return;
    }
    // The view removes its rows and returns their entries, which the list then removes; the rows
    // go first because they point at those entries.
    m_list.RemoveEntries(m_view->RemoveRows(rows));
}

void CMainWindow::OnRemoveAll() {
    if (m_busyDepth || IsAdding()) return;
    if (m_view->RowCount() == 0) {
        m_shell.ShowMessage(kListEmpty, MessageIcon::kInformation);
        return;
    }
    // Rows before entries, as in the destructor.
    m_view->RemoveAllRows();
    m_list.Clear();
}

// --- Play and Browse -----------------------------------------------------------------------

FileEntry* CMainWindow::SelectedEntry(bool single) const {
    std::vector<int> rows = m_view->SelectedRows();
    // With single set, anything but exactly one selected row gives nullptr; otherwise the top
    // selected row's entry.
    if (rows.empty() || (single && rows.size() != 1)) return nullptr;
    return m_view->EntryAt(rows.front());
}

void CMainWindow::OnPlaySource() {
    if (m_busyDepth) return;
    if (FileEntry* entry = SelectedEntry(false)) {
        int result;
        {
            // The wait cursor lasts only for the open call and ends with the block, before any
            // message box.
            CWaitCursor wait;
            result = m_shell.OpenFile(entry->path);
        }
        // A result of 32 or less is reported as a failure to open.
        if (result <= 32)
            m_shell.ShowMessage(OpenFailureText(OpenKind::kPlay, entry->path, result),
                                MessageIcon::kExclamation);
    }
}

void CMainWindow::OnPlayDestination() {
    if (m_busyDepth) return;
    FileEntry* entry = SelectedEntry(true);
    // Needs exactly one selected row whose entry has an output path.
    if (!entry || entry->outputPath.empty()) return;
    int result;
    {
        CWaitCursor wait;
        result = m_shell.OpenFile(entry->outputPath);
    }
    if (result <= 32)
        m_shell.ShowMessage(OpenFailureText(OpenKind::kPlay, entry->outputPath, result),
                            MessageIcon::kExclamation);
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
    // output needs exactly one selected row whose entry has an output path.
    const bool output = one && !m_view->EntryAt(selected.front())->outputPath.empty();
    // While files are added the list can be looked at, not changed or converted.
    const bool free = !IsAdding();
    m_actAddFiles->setEnabled(free);
    m_actAddFolder->setEnabled(free);
    m_actRemoveAll->setEnabled(free && any);
    m_actConvertAll->setEnabled(free && any);
    m_actRemove->setEnabled(free && !selected.empty());
    m_actConvertSelected->setEnabled(free && !selected.empty());
    // Play and Browse Source need one selected row, but stay available while files are added.
    m_actPlaySource->setEnabled(one);
    m_actBrowseSource->setEnabled(one);
    m_actPlayDest->setEnabled(output);
    m_actBrowseDest->setEnabled(output);
}

// --- Converting ----------------------------------------------------------------------------

void CMainWindow::OnConvertSelected() {
    if (m_busyDepth || IsAdding()) return;
    std::vector<int> rows = m_view->SelectedRows();
    if (rows.empty()) {
        m_shell.ShowMessage(kSelectAFile, MessageIcon::kInformation);
        return;
    }
    ConvertRows(rows);
}

void CMainWindow::OnConvertAll() {
    if (m_busyDepth || IsAdding()) return;
    if (m_view->RowCount() == 0) {
        m_shell.ShowMessage(kListEmpty, MessageIcon::kInformation);
        return;
    }
    // Every row, top to bottom.
    std::vector<int> rows(static_cast<size_t>(m_view->RowCount()));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    ConvertRows(rows);
}

void CMainWindow::ConvertRows(const std::vector<int>& rows) {
    std::vector<FileEntry*> entries;
    // Entries are collected in the rows' order before the run, so rows and entries stay parallel
    // vectors.
    for (int row : rows) entries.push_back(m_view->EntryAt(row));
    CConvertProgressDlg progress(this);
    // Each run's records start empty; m_inRun makes SetStatus and SetOutcome record rows only
    // while this run lasts.
    m_runStatuses.clear();
    m_runStatusAt.clear();
    m_inRun = true;
    // More workers than files would only show idle rows.
    const int jobs = std::min(ValidSimultaneousConversions(m_settings.SimultaneousConversions),
                              static_cast<int>(entries.size()));
    // One job runs through the driver's own loop; more than one go through the parallel run.
    const bool ran = jobs > 1 ? ConvertInParallel(entries, rows, jobs, progress)
                              : m_driver.ConvertFiles(entries, rows, progress, *this);
    m_inRun = false;
    // A run that stopped before it started leaves the previous summary in place.
    if (ran) ReportRun(entries, rows);
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        // A close asked for during the run is queued until this call returns.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

bool CMainWindow::ConvertInParallel(const std::vector<FileEntry*>& entries,
                                    const std::vector<int>& rows, int jobs,
                                    CConvertProgressDlg& progress) {
    // Any stop CheckRun reports ends here, before busy state or a summary.
    if (m_driver.CheckRun(entries) != CConversionDriver::RunStop::kNone) return false;
    const OutputFormatInfo* format = FindOutputFormat(m_settings.OutputFormat);
    SetBusy(true);
    progress.SetWorkers(jobs);
    progress.BeginRun(static_cast<int>(entries.size()));
    {
        CWindowParallelRun run(m_driver, entries, rows, jobs, format ? format->name : "",
                               progress, *this);
        // Set only while Run is on the stack, so that closeEvent can ask the run to cancel.
        m_parallelProgress = &progress;
        run.Run();
        m_parallelProgress = nullptr;
    }
    const bool cancelled = progress.IsCancelled();
    progress.EndRun();
    SetBusy(false);
    // ShowFirstOutput runs only for a run that was not cancelled.
    if (!cancelled) m_driver.ShowFirstOutput(entries);
    // A cancelled run still returns true, so its rows are counted and summarised.
    return true;
}

void CMainWindow::ReportRun(const std::vector<FileEntry*>& entries, const std::vector<int>& rows) {
    RunCounts counts;
    m_lastOutput.clear();
    // Rows come in the order they first got a status during the run.
    for (const auto& [row, outcome] : m_runStatuses) {
        bool failed = false;
        if (!outcome) {
            // started, never finished: a run that ended before it
        } else if (outcome->kind == OutcomeKind::kCancelled) {
            ++counts.cancelled;
        } else if (outcome->kind == OutcomeKind::kSkipped ||
                   outcome->kind == OutcomeKind::kUpToDate) {
            ++counts.skipped;
        } else if (outcome->Converted()) {
            ++counts.converted;
            // The first converted row in that order gives the path Open output folder shows; its
            // entry is found through the row's position in rows.
            if (m_lastOutput.empty()) {
                auto at = std::find(rows.begin(), rows.end(), row);
                if (at != rows.end()) m_lastOutput = entries[size_t(at - rows.begin())]->outputPath;
            }
        } else {
            ++counts.failed;
            failed = true;
        }
        // A row that did not fail loses any failure mark left from an earlier run.
        m_view->SetRowFailed(row, failed);
    }
    const std::string summary = RunSummaryText(counts);
    m_summary->setText(Q(summary));
    m_summary->setVisible(true);
    m_openOutput->setVisible(!m_lastOutput.empty());
    // Someone who went on working elsewhere hears how it went.
    if (!m_runInFront) m_shell.Notify("Conversion finished", summary);
}

void CMainWindow::OnOpenOutputFolder() {
    if (m_busyDepth || m_lastOutput.empty()) return;
    m_shell.ShowInFileManager(m_lastOutput);
}

void CMainWindow::SetStatus(int row, const std::string& text) {
    m_view->SetStatus(row, Q(text));
    // Outside a run, a status only changes the cell.
    if (!m_inRun) return;
    // A plain status during a run means the row has started and has no outcome yet.
    NoteRunRow(row, std::nullopt);
}

void CMainWindow::SetOutcome(int row, const Outcome& outcome) {
    m_view->SetStatus(row, Q(outcome.text));
    if (!m_inRun) return;
    NoteRunRow(row, outcome);
}

void CMainWindow::NoteRunRow(int row, std::optional<Outcome> outcome) {
    // Sampled with each status, while the progress window shows: whether the user is still
    // looking at this window or one of its own.
    const QWidget* active = QApplication::activeWindow();
    while (active && active != this) active = active->parentWidget();
    m_runInFront = active == this;
    // A row that starts again is no longer shown as failed.
    if (!outcome) m_view->SetRowFailed(row, false);
    // Each row is recorded once, at its first status, and later calls replace its outcome in
    // place, keeping the first-seen order: statuses for rows 5, 2, 5 give the entries 5, then 2.
    auto [at, added] = m_runStatusAt.emplace(row, m_runStatuses.size());
    if (added)
        m_runStatuses.emplace_back(row, std::move(outcome));
    else
        m_runStatuses[at->second].second = std::move(outcome);
}

void CMainWindow::EnsureVisible(int row) {
    m_view->EnsureRowVisible(row);
}

void CMainWindow::SetBusy(bool busy) {
    if (busy) {
        // Only the outermost call acts; nested SetBusy(true) calls just count, and the window
        // comes back when the count returns to 0.
        if (m_busyDepth++ == 0) {
            // Remembered before disabling m_client, which moves the focus away.
            m_focusBeforeBusy = focusWidget();
            m_client->setEnabled(false);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    } else if (m_busyDepth > 0 && --m_busyDepth == 0) {
        // Reached only when the count drops to 0; an extra SetBusy(false) at depth 0 changes
        // nothing.
        m_client->setEnabled(true);
        QApplication::restoreOverrideCursor();
        // The progress window had the focus; without this it would be lost with it.
        if (isVisible()) activateWindow();
        // Disabling moved the focus on; it goes back to where the user left it.
        if (m_focusBeforeBusy && m_focusBeforeBusy->window() == this)
            m_focusBeforeBusy->setFocus();
    }
}

// --- Options, help and the web -------------------------------------------------------------

void CMainWindow::OnOptions() {
    if (m_busyDepth || IsAdding()) return;
    std::unique_ptr<COptSheet> sheet;
    {
        // The wait cursor covers building the sheet, which reads the selected file's tags, and
        // ends before the sheet runs.
        CWaitCursor wait;
        OptionValues values = CopyIn(m_settings);
        // The name pattern's example line names the selected file.
        if (const FileEntry* entry = SelectedEntry(false)) {
            values.general.exampleSource = entry->path;
            values.general.exampleTags = ReadNameTags(entry->path, entry->typeCode);
        }
        if (const OutputFormatInfo* format = FindOutputFormat(m_settings.OutputFormat))
            values.general.exampleExt = format->extension;
        // The first listed file is passed too, when the list has one.
        if (m_list.Count() > 0) SetFirstListFile(values, m_list.Entry(0).path);
        sheet = std::make_unique<COptSheet>(m_shell, values, m_wmaOffers, this);
        sheet->SetStartPage(m_settings.OptStartPageIndex);
        sheet->CentreOnOwner();
    }
    const int result = m_shell.RunModal(*sheet);
    // The page last shown is remembered even when the sheet is cancelled.
    m_settings.OptStartPageIndex = sheet->ActivePageIndex();
    if (result != QDialog::Accepted) return;
    // Accepted values replace the settings, then the extension filter is rebuilt from them and
    // they are saved.
    CopyOut(sheet->Values(), m_settings);
    RebuildExtFilter(m_settings);
    SaveSettings(m_settings, m_store, kSaveOptions);
}

void CMainWindow::OnHelpTopics() {
    if (m_busyDepth) return;
    CWaitCursor wait;
    // One help window at a time: an open one is restored and brought to the front.
    if (m_help) {
        if (m_help->isMinimized()) m_help->showNormal();
        m_help->raise();
        m_help->activateWindow();
        return;
    }
    ShowHelp(false);
}

void CMainWindow::OpenWebCommand(const std::string& target) {
    // An empty target, for an address the build lacks, does nothing.
    if (m_busyDepth || target.empty()) return;
    int result;
    {
        CWaitCursor wait;
        result = m_shell.OpenLink(target);
    }
    if (result <= 32)
        m_shell.ShowMessage(OpenFailureText(OpenKind::kLink, target, result),
                            MessageIcon::kExclamation);
}

void CMainWindow::OnTellAFriend() {
    OpenWebCommand(m_addresses.TellAFriend());
}

void CMainWindow::OnFeedback() {
    OpenWebCommand(m_addresses.supportMail);
}

void CMainWindow::OnHomepage() {
    OpenWebCommand(m_addresses.homepage);
}

void CMainWindow::OnCheckLatestVersion() {
    OpenWebCommand(m_addresses.updateCheck);
}

void CMainWindow::OnAbout() {
    if (m_busyDepth) return;
    CAboutDlg about(m_shell, m_addresses, this);
    about.CentreOnOwner();
    m_shell.RunModal(about);
}

// --- Window behaviour ----------------------------------------------------------------------

void CMainWindow::closeEvent(QCloseEvent* event) {
    // Closing while files are added stops the adding; the window closes once it has stopped.
    if (IsAdding()) {
        CancelAdding();
        // EndAdding sees this flag and queues the close.
        m_closeAfterAdding = true;
        event->ignore();
        return;
    }
    // A run or an adding loop is still on the stack and uses this window: it has to end first.
    // A run of several files at once is cancelled, and the window closes once it has ended.
    if (m_busyDepth) {
        // Only a parallel run can be asked to cancel from here; during a one-at-a-time run the
        // close is just refused.
        if (m_parallelProgress) {
            m_parallelProgress->RequestCancel();
            // ConvertRows queues the close once the run returns.
            m_closeAfterRun = true;
        }
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CMainWindow::keyPressEvent(QKeyEvent* event) {
    // Enter would press a default button and Escape would reject the dialog.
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
    // Only drags that carry at least one local file are accepted and highlighted, and none while
    // busy or adding.
    if (!m_busyDepth && !IsAdding() && !LocalPaths(event->mimeData()).empty()) {
        event->acceptProposedAction();
        m_view->SetDropHighlight(true);
    }
}

void CMainWindow::dragLeaveEvent(QDragLeaveEvent*) {
    m_view->SetDropHighlight(false);
}

void CMainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!m_busyDepth && !IsAdding()) event->acceptProposedAction();
}

void CMainWindow::dropEvent(QDropEvent* event) {
    // The highlight goes off whether or not the drop is taken.
    m_view->SetDropHighlight(false);
    std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (m_busyDepth || IsAdding() || paths.empty()) return;
    event->acceptProposedAction();
    // Added after the drop has finished, so that the program the files came from is not kept
    // waiting while they are opened.
    QMetaObject::invokeMethod(
        this, [this, paths] { AddDroppedPaths(paths); }, Qt::QueuedConnection);
}

}  // namespace brevimo
