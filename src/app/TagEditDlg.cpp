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
#include <QPixmap>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

#include "app/OptionControls.h"
#include "app/ShellUtils.h"
#include "app/WindowShell.h"
#include "tags/PictureRules.h"
#include "widgets/Skin.h"
#include "widgets/SkinButtons.h"
#include "writers/Id3Builder.h"

namespace brevimo {

namespace {

constexpr int kTrackMin = 0;
constexpr int kTrackMax = kMaxTrackNumber;
// The thumbnail box is 96 pixels square; pictures are scaled to 92 so they fit inside its frame.
constexpr int kThumbSide = 96;

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Every control is built first, then filled from the dialog's own copy of the tag. The picture
// choice is held in m_pictureSource: 0 means each file's own picture, 1 the chosen file and 2
// none.
CEditTagDlg::CEditTagDlg(IWindowShell& shell, const TagOptions& tag, bool showCopyright,
                         QWidget* owner, const std::string& firstFile)
    : CSkinDialog(owner, "Edit ID3 Tag"),
      m_shell(shell),
      m_tag(tag),
      m_firstFile(firstFile),
      m_pictureSource(tag.PictureSource),
      m_pictureFile(tag.PictureFile) {
    setObjectName("editTagDialog");
    setWindowTitle("Edit ID3 Tag");
    SetEnterEscapeEnd(true);

    auto* outer = new QVBoxLayout(this);
    // The top margin is skin::kBandHeight plus 12, so the first row starts below that band.
    outer->setContentsMargins(14, skin::kBandHeight + 12, 14, 14);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;

    // Track number: none, the position in the run, or a number of the user's.
    auto* trackLabel = new QLabel("&Track #:", this);
    grid->addWidget(trackLabel, row, 0);
    auto* trackRow = new QHBoxLayout;
    // The button ids follow this order: elsewhere the code reads id 2 as Custom and checks
    // button(TrackNumType).
    m_track = AddRadios(this, trackRow, {"&None", "&Sequence number in list", "C&ustom"},
                        {"trackNoneRadio", "trackSequenceRadio", "trackCustomRadio"});
    m_trackNumber = new CSpinEdit(kTrackMin, kTrackMax, 1, this);
    m_trackNumber->setObjectName("trackNumberEdit");
    trackRow->addWidget(m_trackNumber);
    trackRow->addStretch();
    grid->addLayout(trackRow, row++, 1);
    // The label's mnemonic moves focus to the None radio.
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
    // The check box takes a row of its own in the second column, under the title, with no label
    // beside it.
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
    // The box is editable with NoInsert, so a genre that is not in the list can be typed; it is
    // read back as currentText but never added to the list.
    m_genre->setInsertPolicy(QComboBox::NoInsert);
    QStringList genres;
    for (int i = 0; i < Id3v1GenreCount(); ++i) {
        const std::string_view name = Id3v1GenreName(i);
        genres << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    // The names are sorted case-insensitively, so a list position says nothing about a genre's
    // number; the genre is stored only as text.
    genres.sort(Qt::CaseInsensitive);
    m_genre->addItems(genres);
    // With no item selected, the stored genre text (even an empty or unlisted one) is what shows.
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
    // The picture the files get: a thumbnail, what it is, and the buttons that change it.
    auto* pictureLabel = new QLabel("Picture:", this);
    grid->addWidget(pictureLabel, row, 0, Qt::AlignTop);
    auto* pictureRow = new QHBoxLayout;
    m_thumb = new QLabel(this);
    m_thumb->setObjectName("pictureThumb");
    m_thumb->setFixedSize(kThumbSide, kThumbSide);
    m_thumb->setAlignment(Qt::AlignCenter);
    m_thumb->setFrameShape(QFrame::StyledPanel);
    pictureRow->addWidget(m_thumb);
    auto* pictureColumn = new QVBoxLayout;
    m_pictureText = new QLabel(this);
    m_pictureText->setObjectName("pictureText");
    m_pictureText->setWordWrap(true);
    m_pictureText->setTextFormat(Qt::PlainText);
    pictureColumn->addWidget(m_pictureText);
    auto* pictureButtons = new QHBoxLayout;
    auto* choose = new CSkinButton("C&hoose...", this);
    choose->setObjectName("choosePictureButton");
    m_removePicture = new CSkinButton("&Remove", this);
    m_removePicture->setObjectName("removePictureButton");
    m_ownPicture = new CSkinButton("File's o&wn", this);
    m_ownPicture->setObjectName("ownPictureButton");
    m_ownPicture->setToolTip("The picture each file holds, or its folder's cover");
    for (QPushButton* b : {static_cast<QPushButton*>(choose), m_removePicture, m_ownPicture}) {
        b->setMinimumWidth(b->sizeHint().width() + 16);
        pictureButtons->addWidget(b);
    }
    pictureButtons->addStretch();
    pictureColumn->addLayout(pictureButtons);
    pictureColumn->addStretch();
    pictureRow->addLayout(pictureColumn, 1);
    grid->addLayout(pictureRow, row++, 1);
    pictureLabel->setBuddy(choose);
    // Only the first chosen file is used. It is read and checked before anything changes, so a bad
    // picture keeps the previous choice and file.
    connect(choose, &QPushButton::clicked, this, [this] {
        const std::vector<std::string> chosen =
            m_shell.ChooseFiles("Pictures (*.jpg *.jpeg *.png);;All files (*)");
        if (chosen.empty()) return;
        TagRecord::Picture picture;
        std::string why;
        if (!ReadPictureFile(chosen.front(), picture, why)) {
            m_shell.ShowMessage("The picture cannot be used: " + why, MessageIcon::kExclamation,
                                ApplicationTitle());
            return;
        }
        m_pictureSource = 1;
        m_pictureFile = chosen.front();
        ShowPicture();
    });
    // Removing keeps m_pictureFile; accept still saves it, alongside source 2.
    connect(m_removePicture, &QPushButton::clicked, this, [this] {
        m_pictureSource = 2;
        ShowPicture();
    });
    connect(m_ownPicture, &QPushButton::clicked, this, [this] {
        m_pictureSource = 0;
        ShowPicture();
    });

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

    // A TrackNumType with no matching button leaves every radio unchecked; accept then keeps the
    // stored type, because checkedId is -1.
    if (QAbstractButton* b = m_track->button(tag.TrackNumType)) b->setChecked(true);
    m_trackNumber->setValue(tag.CustomTrackNum);
    m_titleAsFileName->setChecked(tag.TitleAsFileName != 0);
    // Choosing Custom enables the number and moves focus to it; the other choices only disable it.
    connect(m_track, &QButtonGroup::idClicked, this, [this] {
        UpdateEnabled();
        if (m_track->checkedId() == 2) m_trackNumber->setFocus();
    });
    connect(m_titleAsFileName, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    // These two calls give the controls their starting state before the dialog is shown.
    UpdateEnabled();
    ShowPicture();
}

void CEditTagDlg::ShowPicture() {
    std::string bytes, text;
    // The file is read again on every call, so a picture that can no longer be read is reported
    // here as giving the files no picture.
    if (m_pictureSource == 1) {
        TagRecord::Picture picture;
        std::string why;
        if (ReadPictureFile(m_pictureFile, picture, why)) {
            bytes = std::move(picture.data);
            text = "Picture file: " + m_pictureFile;
        } else {
            text = "The " + why + " - the files get no picture.";
        }
    } else if (m_pictureSource == 0) {
        // Without a first file, both lookups are skipped and only the general wording shows.
        // Otherwise the file's own pictures come first, then its folder's cover.
        const std::vector<TagRecord::Picture> own =
            m_firstFile.empty() ? std::vector<TagRecord::Picture>{} : ReadOwnPictures(m_firstFile);
        const std::string cover =
            m_firstFile.empty() ? std::string() : FindFolderCover(m_firstFile);
        TagRecord::Picture picture;
        std::string why;
        if (!own.empty()) {
            bytes = own.front().data;
            text = "Each file's own picture (shown: the first file's)";
        } else if (!cover.empty() && ReadPictureFile(cover, picture, why)) {
            bytes = std::move(picture.data);
            text = "The folder's cover, for files without a picture (shown: " + cover + ")";
        } else {
            text = "Each file's own picture, or its folder's cover";
        }
    } else {
        text = "No picture";
    }
    QPixmap pixmap;
    // Bytes that Qt cannot decode leave the thumbnail empty, while the tooltip still gives their
    // byte count, because it tests the bytes and not the pixmap.
    if (!bytes.empty() &&
        pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size())))
        m_thumb->setPixmap(pixmap.scaled(kThumbSide - 4, kThumbSide - 4, Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation));
    else
        m_thumb->setPixmap(QPixmap());
    m_thumb->setToolTip(bytes.empty() ? QString() : QString("%1 bytes").arg(bytes.size()));
    m_pictureText->setText(Q(text));
    // The button for the current source is disabled, since choosing it again would change nothing.
    m_removePicture->setEnabled(m_pictureSource != 2);
    m_ownPicture->setEnabled(m_pictureSource != 0);
}

void CEditTagDlg::UpdateEnabled() {
    m_trackNumber->setEnabled(m_track->checkedId() == 2);
    // With the title taken from the file name, the edit is disabled but its text is still saved by
    // accept.
    m_title->setEnabled(!m_titleAsFileName->isChecked());
}

void CEditTagDlg::accept() {
    // interpretText commits typed but unconfirmed text, so value() sees what the user typed.
    m_trackNumber->interpretText();
    const int number = m_trackNumber->value();
    // The range is checked only for Custom; on failure the dialog stays open with the number
    // selected. With any other choice the number is still stored unchecked.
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
    m_tag.PictureSource = m_pictureSource;
    m_tag.PictureFile = m_pictureFile;
    // The dialog closes as accepted only after every field has been copied, so Tag() then holds
    // the edited values.
    QDialog::accept();
}

}  // namespace brevimo
