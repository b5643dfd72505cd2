// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// "Edit ID3 Tag": edits one format's tag options (the texts written into every output file, the
// track number rule and the title-from-file-name switch). Works on its own copy; the caller takes
// Tag() after OK.
#pragma once

#include "settings/Settings.h"
#include "widgets/SkinDialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace brevimo {

class CSpinEdit;
class IWindowShell;

class CEditTagDlg : public CSkinDialog {
    Q_OBJECT
public:
    CEditTagDlg(IWindowShell& shell, const TagOptions& tag, bool showCopyright, QWidget* owner);
    const TagOptions& Tag() const { return m_tag; }
    void accept() override;

private:
    void UpdateEnabled();

    IWindowShell& m_shell;
    TagOptions m_tag;
    QButtonGroup* m_track;
    CSpinEdit* m_trackNumber;
    QCheckBox* m_titleAsFileName;
    QLineEdit *m_title, *m_artist, *m_album, *m_year, *m_comment, *m_composer, *m_copyright;
    QComboBox* m_genre;
};

}  // namespace brevimo
