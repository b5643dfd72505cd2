// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// "Edit ID3 Tag": edits one format's tag options (the texts written into every output file, the
// track number rule, the title-from-file-name switch and the picture). Works on its own copy; the
// caller takes Tag() after OK.
#pragma once

#include "settings/Settings.h"
#include "widgets/SkinDialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QLabel;
class QLineEdit;

namespace brevimo {

class CSpinEdit;
class IWindowShell;

class CEditTagDlg : public CSkinDialog {
    Q_OBJECT
public:
    // `firstFile`: the list's first file, whose own picture is shown when the tag takes it.
    CEditTagDlg(IWindowShell& shell, const TagOptions& tag, bool showCopyright, QWidget* owner,
                const std::string& firstFile = {});
    const TagOptions& Tag() const { return m_tag; }
    void accept() override;

private:
    void UpdateEnabled();
    void ShowPicture();

    IWindowShell& m_shell;
    TagOptions m_tag;
    QButtonGroup* m_track;
    CSpinEdit* m_trackNumber;
    QCheckBox* m_titleAsFileName;
    QLineEdit *m_title, *m_artist, *m_album, *m_year, *m_comment, *m_composer, *m_copyright;
    QComboBox* m_genre;
    std::string m_firstFile;
    int m_pictureSource;
    std::string m_pictureFile;
    QLabel* m_thumb;
    QLabel* m_pictureText;
    QPushButton* m_removePicture;
    QPushButton* m_ownPicture;
};

}  // namespace brevimo
