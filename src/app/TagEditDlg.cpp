// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TagEditDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>

#include "app/OptionControls.h"
#include "app/ShellUtils.h"
#include "app/WindowShell.h"
#include "widgets/Skin.h"
#include "widgets/SkinButtons.h"
#include "writers/Id3Builder.h"

namespace brevimo {

namespace {

constexpr int kTrackMin = 0;
constexpr int kTrackMax = kMaxTrackNumber;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CEditTagDlg::CEditTagDlg(IWindowShell& shell, const TagOptions& tag, bool showCopyright,
                         QWidget* owner)
    : CSkinDialog(owner, "Edit ID3 Tag"), m_shell(shell), m_tag(tag) {
    setObjectName("editTagDialog");
    setWindowTitle("Edit ID3 Tag");
    SetEnterEscapeEnd(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, skin::kBandHeight + 12, 14, 14);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;

    // Track number: none, the position in the run, or a number of the user's.
    auto* trackLabel = new QLabel("&Track #:", this);
    grid->addWidget(trackLabel, row, 0);
    auto* trackRow = new QHBoxLayout;
    m_track = AddRadios(this, trackRow, {"&None", "&Sequence number in list", "C&ustom"},
                        {"trackNoneRadio", "trackSequenceRadio", "trackCustomRadio"});
    m_trackNumber = new CSpinEdit(kTrackMin, kTrackMax, 1, this);
    m_trackNumber->setObjectName("trackNumberEdit");
    trackRow->addWidget(m_trackNumber);
    trackRow->addStretch();
    grid->addLayout(trackRow, row++, 1);
    trackLabel->setBuddy(m_track->button(0));

    auto addEdit = [&](const char* label, const char* name, const std::string& text) {
        auto* l = new QLabel(label, this);
        auto* edit = new QLineEdit(Q(text), this);
        edit->setObjectName(name);
        l->setBuddy(edit);
        grid->addWidget(l, row, 0);
        grid->addWidget(edit, row++, 1);
        return std::make_pair(l, edit);
    };
    m_title = addEdit("T&itle:", "titleEdit", tag.Title).second;
    m_titleAsFileName = new QCheckBox("Nam&e as file name (not include extension)", this);
    m_titleAsFileName->setObjectName("titleAsFileNameCheck");
    grid->addWidget(m_titleAsFileName, row++, 1);
    m_artist = addEdit("&Artist:", "artistEdit", tag.Artist).second;
    m_album = addEdit("Albu&m:", "albumEdit", tag.Album).second;
    m_year = addEdit("&Year:", "yearEdit", tag.Year).second;

    auto* genreLabel = new QLabel("&Genre:", this);
    m_genre = new QComboBox(this);
    m_genre->setObjectName("genreBox");
    m_genre->setEditable(true);
    m_genre->setInsertPolicy(QComboBox::NoInsert);
    QStringList genres;
    for (int i = 0; i < Id3v1GenreCount(); ++i) {
        const std::string_view name = Id3v1GenreName(i);
        genres << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    genres.sort(Qt::CaseInsensitive);
    m_genre->addItems(genres);
    m_genre->setCurrentIndex(-1);
    m_genre->setEditText(Q(tag.Genre));
    genreLabel->setBuddy(m_genre);
    grid->addWidget(genreLabel, row, 0);
    grid->addWidget(m_genre, row++, 1);

    m_comment = addEdit("&Comment:", "commentEdit", tag.Comment).second;
    m_composer = addEdit("C&omposer:", "composerEdit", tag.Composer).second;
    auto [copyrightLabel, copyright] = addEdit("Co&pyright:", "copyrightEdit", tag.Copyright);
    m_copyright = copyright;
    copyrightLabel->setVisible(showCopyright);
    m_copyright->setVisible(showCopyright);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 320);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new CSkinButton("OK", this, CSkinButton::Kind::kAccent);
    ok->setObjectName("tagOkButton");
    ok->setDefault(true);
    auto* cancel = new CSkinButton("Cancel", this);
    cancel->setObjectName("tagCancelButton");
    for (QPushButton* b : {static_cast<QPushButton*>(ok), static_cast<QPushButton*>(cancel)}) {
        b->setMinimumSize(qMax(88, b->sizeHint().width() + 16), 28);
        buttons->addWidget(b);
    }
    outer->addSpacing(8);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CEditTagDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (QAbstractButton* b = m_track->button(tag.TrackNumType)) b->setChecked(true);
    m_trackNumber->setValue(tag.CustomTrackNum);
    m_titleAsFileName->setChecked(tag.TitleAsFileName != 0);
    connect(m_track, &QButtonGroup::idClicked, this, [this] {
        UpdateEnabled();
        if (m_track->checkedId() == 2) m_trackNumber->setFocus();
    });
    connect(m_titleAsFileName, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

void CEditTagDlg::UpdateEnabled() {
    m_trackNumber->setEnabled(m_track->checkedId() == 2);
    m_title->setEnabled(!m_titleAsFileName->isChecked());
}

void CEditTagDlg::accept() {
    m_trackNumber->interpretText();
    const int number = m_trackNumber->value();
    if (m_track->checkedId() == 2 && (number < kTrackMin || number > kTrackMax)) {
        m_shell.ShowMessage(QString("Please enter an integer between %1 and %2.")
                                .arg(kTrackMin)
                                .arg(kTrackMax)
                                .toStdString(),
                            MessageIcon::kExclamation, ApplicationTitle());
        m_trackNumber->setFocus();
        m_trackNumber->selectAll();
        return;
    }
    if (m_track->checkedId() >= 0) m_tag.TrackNumType = m_track->checkedId();
    m_tag.CustomTrackNum = number;
    m_tag.TitleAsFileName = m_titleAsFileName->isChecked() ? 1 : 0;
    m_tag.Title = m_title->text().toStdString();
    m_tag.Artist = m_artist->text().toStdString();
    m_tag.Album = m_album->text().toStdString();
    m_tag.Year = m_year->text().toStdString();
    m_tag.Genre = m_genre->currentText().toStdString();
    m_tag.Comment = m_comment->text().toStdString();
    m_tag.Composer = m_composer->text().toStdString();
    if (m_copyright->isVisibleTo(this)) m_tag.Copyright = m_copyright->text().toStdString();
    QDialog::accept();
}

}  // namespace brevimo
