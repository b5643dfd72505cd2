// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Walks the real main window through the states the README shows and photographs the virtual
// display at each: the list filled from the sample files, the open Output format drop-down, the
// list's context menu with disabled items, a conversion under way, the summary after a run in
// which one file failed, the About box, every page of the Options sheet and the Edit ID3 Tag
// dialog. Run by scripts/screenshot.sh
// under Xvfb; `import` (ImageMagick) takes the pictures.
//
//   brevimo-screenshot-tour OUTPUT_FOLDER WORK_FOLDER FILE...
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QThread>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "app/DesktopShell.h"
#include "app/FileListView.h"
#include "app/MainWindow.h"
#include "convert/routines/OutputFormats.h"
#include "platform/store/QtSettingsStore.h"
#include "widgets/Skin.h"

namespace brevimo {
namespace {

std::string g_outputFolder;
int g_failures = 0;

// Lets every window paint and reach the X server, then saves the area around the main window.
void Shoot(QWidget& main, const char* name) {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(30);
    }
    // The display's pixels, which are not the window's own at a scale factor above 1.
    const qreal ratio = main.devicePixelRatioF();
    const QRect logical = main.frameGeometry().adjusted(-16, -16, 16, 16);
    const QRect area(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                     logical.size() * ratio);
    const QString crop = QString("%1x%2+%3+%4")
                             .arg(area.width())
                             .arg(area.height())
                             .arg(std::max(0, area.x()))
                             .arg(std::max(0, area.y()));
    const QString file = QString::fromStdString(g_outputFolder + "/" + name);
    const int rc = QProcess::execute("import", {"-window", "root", "-crop", crop, "+repage", file});
    std::printf("%s %s\n", rc == 0 ? "saved" : "FAILED", qPrintable(file));
    if (rc != 0) ++g_failures;
}

// The real desktop shell, except that the dialogs the tour would wait in are played by it and
// nothing is handed to other programs.
class TourShell : public CDesktopShell {
public:
    std::vector<std::string> files;
    QWidget* main = nullptr;

    std::vector<std::string> ChooseFiles(const std::string&) override { return files; }
    void ShowInFileManager(const std::string&) override {}
    int OpenLink(const std::string&) override { return 42; }
    int OpenFile(const std::string&) override { return 42; }
    int RunModal(QDialog& dialog) override {
        dialog.show();
        if (dialog.objectName() == "optionsSheet") {
            TourOptions(dialog);
            dialog.reject();
            return QDialog::Rejected;
        }
        if (dialog.objectName() == "editTagDialog") {
            Shoot(dialog, "edit-id3-tag.png");
            dialog.reject();
            return QDialog::Rejected;
        }
        Shoot(*main, "about.png");
        dialog.accept();
        return QDialog::Accepted;
    }

private:
    // Every page in turn; the MP3 page also opens the tag dialog.
    void TourOptions(QDialog& sheet) {
        const char* const pictures[] = {
            "options-general.png", "options-mp3.png", "options-wav.png", "options-wma.png",
            "options-ogg.png",     "options-amr.png", "options-aac.png", "options-mp4.png",
            "options-flac.png",    "options-opus.png"};
        auto* tabs = sheet.findChild<QTabWidget*>("optionsTabs");
        for (int page = 0; page < tabs->count() && page < int(std::size(pictures)); ++page) {
            tabs->setCurrentIndex(page);
            Shoot(sheet, pictures[page]);
        }
        QWidget* mp3 = sheet.findChild<QWidget*>("mp3Page");
        tabs->setCurrentWidget(mp3);
        if (auto* add = mp3->findChild<QAbstractButton*>("addTagRadio")) add->click();
        if (auto* edit = mp3->findChild<QAbstractButton*>("editTagButton")) edit->click();
    }
};

// Forwards to the progress window and takes the picture halfway through the second file.
class ShootingProgress : public IProgressSink {
public:
    ShootingProgress(IProgressSink& inner, QWidget& main, bool shoot)
        : m_inner(inner), m_main(main), m_shoot(shoot) {}
    void BeginRun(int files) override { m_inner.BeginRun(files); }
    void EndRun() override { m_inner.EndRun(); }
    void SetBatchLine(const std::string& text) override { m_inner.SetBatchLine(text); }
    void StepBatchBar() override { m_inner.StepBatchBar(); }
    void SetFileLine(const std::string& text) override { m_inner.SetFileLine(text); }
    void SetFileBarRange(int maximum) override {
        m_range = maximum;
        m_inner.SetFileBarRange(maximum);
    }
    void SetFileBarPos(int position) override {
        m_inner.SetFileBarPos(position);
        if (m_shoot && m_range > 0 && position * 2 >= m_range) {
            m_shoot = false;
            Shoot(m_main, "converting.png");
        }
    }
    int FileBarWidth() override { return m_inner.FileBarWidth(); }
    void Pump() override { m_inner.Pump(); }
    bool IsCancelled() override { return m_inner.IsCancelled(); }

private:
    IProgressSink& m_inner;
    QWidget& m_main;
    bool m_shoot;
    int m_range = 0;
};

int Run(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER WORK_FOLDER FILE...\n", argv[0]);
        return 2;
    }
    g_outputFolder = argv[1];
    const std::string work = argv[2];

    TourShell shell;
    for (int i = 3; i < argc; ++i) shell.files.push_back(argv[i]);
    QtSettingsStore store;  // the script points XDG_CONFIG_HOME at a scratch folder
    CMainWindow window(shell, store);
    shell.main = &window;
    Settings& settings = window.GetSettings();
    settings.DestOutputFolderOpt = kFolderCustom;
    settings.DestSpecifiedFolder = work;
    settings.TargetExistsOpt = kExistsOverwrite;

    window.Driver().SetRoutineLookup([&window](int code) -> ConvertRoutine {
        const OutputFormatInfo* format = FindAvailableOutputFormat(code);
        if (!format) return {};
        auto* routine = format->routine;
        return [routine, &window](const RoutineContext& c) {
            ShootingProgress progress(c.progress, window, c.batchPosition == 2);
            RoutineContext inner{c.typeCode, c.sourcePath,    c.targetPath, progress,
                                 c.settings, c.batchPosition, c.sources};
            return routine(inner);
        };
    });

    // A file that is gone by the time the run reaches it, so the summary has a failure to tell.
    const QString vanishing = QString::fromStdString(work + "/deleted-before-run.wav");
    QFile::remove(vanishing);
    QFile::copy(QString::fromStdString(shell.files.front()), vanishing);
    shell.files.push_back(vanishing.toStdString());

    window.show();
    window.OnAddFiles();
    while (window.IsAdding()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    window.View()->SelectRow(0, true);
    Shoot(window, "main-window.png");

    auto* format = window.findChild<QComboBox*>("outputFormat");
    format->showPopup();
    Shoot(window, "output-format-open.png");
    format->hidePopup();

    // Two rows selected: Play, Browse and the destination items are disabled.
    if (window.View()->RowCount() > 1) window.View()->SelectRow(1, true);
    auto* menu = window.findChild<QMenu*>("listMenu");
    menu->popup(window.View()->viewport()->mapToGlobal(QPoint(120, 40)));
    Shoot(window, "context-menu.png");
    menu->hide();

    QFile::remove(vanishing);
    // One file after another: the shots are taken from inside the routine, on the window's thread.
    const int simultaneous = settings.SimultaneousConversions;
    settings.SimultaneousConversions = 1;
    window.OnConvertAll();
    settings.SimultaneousConversions = simultaneous;
    Shoot(window, "run-summary.png");
    window.OnAbout();
    // The MP3 page with its lists in use and a tag of the user's own.
    settings.AutoDestMP3EncodingParam = 0;
    settings.MP3ID3TagType = 0;
    settings.MP3Tag.Artist = "Ana Sousa";
    settings.MP3Tag.Album = "Field Recordings";
    // The General page keeping a library's copy: names from tags (its example line), the update
    // rule, source times.
    settings.OutputNamePattern = "{artist}/{album}/{track:02} {title}";
    settings.TargetExistsOpt = kExistsUpdate;
    settings.KeepSourceTime = 1;
    window.OnOptions();
    return g_failures ? 1 : 0;
}

}  // namespace
}  // namespace brevimo

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Zornath");
    QApplication::setApplicationName("Brevimo");
    brevimo::skin::ApplySkin(app);
    return brevimo::Run(argc, argv);
}
