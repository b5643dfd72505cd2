// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/CueSheet.h"

#include <optional>

#include "base/Text.h"

namespace brevimo {

namespace {

// Only space and tab split words, so a line's CR or LF never reaches here; the loop cuts lines at
// those first.
bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Only `a` is upper-cased, so `b` must already be upper-case ASCII: "file" matches "FILE", but a
// lower-case `b` would never match. Every caller passes an upper-case literal as `b`.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return true;
}

// The words of one line: a quoted word runs to its closing quote (or the line's end) and may
// hold spaces; others end at a space.
struct Word {
    std::string_view text;
    bool quoted = false;
};

// `restAfterFirst` and `restAfterSecond` receive the line from the start of the second and third
// word, opening quote included. They are left untouched when the line has fewer words, and are
// written through without a null check. Example: `TITLE Abbey Road  ` gives three words, and the
// rest after the first is "Abbey Road  ".
std::vector<Word> SplitWords(std::string_view line, std::string_view* restAfterFirst,
                             std::string_view* restAfterSecond) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        if (i >= line.size()) break;
        if (words.size() == 1) *restAfterFirst = line.substr(i);
        if (words.size() == 2) *restAfterSecond = line.substr(i);
        Word w;
        // A quote with no closing quote runs to the line's end, so `"abc` yields the quoted word
        // abc. The word after a closing quote needs no space before it: `"a"b` yields a and b.
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            const size_t end = close == std::string_view::npos ? line.size() : close;
            w.text = line.substr(i + 1, end - i - 1);
            w.quoted = true;
            i = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            size_t end = i;
            while (end < line.size() && !IsSpace(line[end])) ++end;
            w.text = line.substr(i, end - i);
            i = end;
        }
        words.push_back(w);
    }
    return words;
}

std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The value of TITLE and its kind: the quoted word, or an unquoted rest of the line.
std::string ValueFrom(const std::vector<Word>& words, size_t at, std::string_view rest) {
    // An unquoted value is taken from the rest of the line, not from one word, so `TITLE Abbey
    // Road` keeps "Abbey Road" whole. A quoted value keeps only the quoted text, dropping anything
    // after the closing quote.
    if (words.size() <= at) return {};
    if (words[at].quoted) return std::string(words[at].text);
    return std::string(TrimEnd(rest));
}

// Unsigned decimal only. The nine-digit cap keeps `n` far below overflow before the inclusive
// `limit` is checked; an empty string or any sign fails.
std::optional<int64_t> Number(std::string_view digits, int64_t limit) {
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    int64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > limit) return std::nullopt;
    return n;
}

// mm:ss:ff in CD frames.
std::optional<int64_t> CueTime(std::string_view text) {
    const size_t a = text.find(':');
    if (a == std::string_view::npos) return std::nullopt;
    const size_t b = text.find(':', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    // Seconds must be at most 59 and frames at most 74. Example: "03:25:40" is (3*60+25)*75+40 =
    // 15415 CD frames. A fourth field, as in "01:02:03:04", leaves "03:04" for the frames and
    // fails.
    const auto mm = Number(text.substr(0, a), 99999);
    const auto ss = Number(text.substr(a + 1, b - a - 1), 59);
    const auto ff = Number(text.substr(b + 1), 74);
    if (!mm || !ss || !ff) return std::nullopt;
    return (*mm * 60 + *ss) * kCdFramesPerSecond + *ff;
}

bool Fail(std::string* error, int line, const std::string& what) {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

bool ParseCueSheet(std::string_view bytes, CueSheet& out, std::string* error) {
    if (bytes.size() > kMaxCueSheetBytes) return Fail(error, 0, "too big for a CUE sheet");
    // The byte order mark is stripped before the encoding is chosen, and the size limit is checked
    // on the bytes as given, mark included.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // One decision for the whole sheet: a sheet is written in one encoding.
    const std::string text = Utf8OrLatin1(bytes);
    if (text.find('\0') != std::string::npos) return Fail(error, 0, "not a text file");

    CueSheet sheet;
    CueTrack* track = nullptr;
    bool haveFile = false;
    int lineNumber = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        // A CR followed by LF ends one line, not two, so line numbers in errors match the text's
        // real lines. At the text's end `at` passes its size and the loop stops.
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++lineNumber;

        std::string_view rest1, rest2;
        const std::vector<Word> words = SplitWords(line, &rest1, &rest2);
        // Blank lines are skipped but still counted in `lineNumber`.
        if (words.empty()) continue;
        const std::string_view command = words[0].text;
        if (SameWord(command, "FILE")) {
            if (words.size() < 2) return Fail(error, lineNumber, "FILE without a name");
            std::string name;
            if (words[1].quoted || words.size() == 2) {
                name = std::string(words[1].text);
            } else {
                // An unquoted name with spaces: everything up to the last word, the file type.
                std::string_view all = TrimEnd(rest1);
                // With three or more words there is a space before the last word. Example: `FILE
                // My Album.wav WAVE` gives the name "My Album.wav".
                const size_t cut = all.find_last_of(" \t");
                name = std::string(TrimEnd(all.substr(0, cut)));
            }
            if (name.empty()) return Fail(error, lineNumber, "FILE without a name");
            sheet.files.push_back(std::move(name));
            haveFile = true;
            // Closing the open track means an INDEX between a FILE and the next TRACK fails. Any
            // later TITLE, PERFORMER or SONGWRITER lines go to the sheet.
            track = nullptr;
        } else if (SameWord(command, "TRACK")) {
            if (!haveFile) return Fail(error, lineNumber, "TRACK before any FILE");
            const auto number = words.size() >= 2 ? Number(words[1].text, 99) : std::nullopt;
            if (!number || *number < 1) return Fail(error, lineNumber, "bad track number");
            // Numbers must rise across the whole sheet, not only within one file.
            if (!sheet.tracks.empty() && *number <= sheet.tracks.back().number)
                return Fail(error, lineNumber, "track numbers do not rise");
            if (track && track->start < 0)
                return Fail(error, lineNumber,
                            "track " + std::to_string(track->number) + " has no INDEX 01");
            sheet.tracks.emplace_back();
            // The pointer into `tracks` is taken after `emplace_back`, so a reallocation cannot
            // leave it dangling. It is replaced before the next `emplace_back`.
            track = &sheet.tracks.back();
            track->number = static_cast<int>(*number);
            // `haveFile` guarantees `files` is not empty here; the track belongs to the most
            // recent FILE.
            track->file = sheet.files.size() - 1;
        } else if (SameWord(command, "INDEX")) {
            if (!track) return Fail(error, lineNumber, "INDEX outside a TRACK");
            const auto index = words.size() >= 2 ? Number(words[1].text, 99) : std::nullopt;
            const auto time = words.size() >= 3 ? CueTime(words[2].text) : std::nullopt;
            if (!index || !time) return Fail(error, lineNumber, "malformed INDEX");
            // Indexes 02 to 99 pass the checks above but are not stored.
            if (*index == 0) {
                track->pregap = *time;
            } else if (*index == 1) {
                // A track without INDEX 00 has pregap -1, which passes this check.
                if (track->pregap > *time)
                    return Fail(error, lineNumber, "INDEX 01 before the track's INDEX 00");
                // Within one file the tracks follow each other.
                for (auto it = sheet.tracks.rbegin() + 1; it != sheet.tracks.rend(); ++it) {
                    if (it->file != track->file) break;
                    if (it->start >= *time)
                        return Fail(error, lineNumber, "INDEX 01 does not follow the track before");
                    break;
                }
                track->start = *time;
            }
        } else if (SameWord(command, "TITLE") || SameWord(command, "PERFORMER") ||
                   SameWord(command, "SONGWRITER")) {
            std::string value = ValueFrom(words, 1, rest1);
            const bool title = SameWord(command, "TITLE");
            const bool performer = SameWord(command, "PERFORMER");
            if (track)
                (title       ? track->title
                 : performer ? track->performer
                             : track->songwriter) = std::move(value);
            else
                (title       ? sheet.title
                 : performer ? sheet.performer
                             : sheet.songwriter) = std::move(value);
        } else if (SameWord(command, "REM") && words.size() >= 2 && !track) {
            const std::string_view key = words[1].text;
            std::string value = ValueFrom(words, 2, rest2);
            if (SameWord(key, "GENRE"))
                sheet.genre = std::move(value);
            else if (SameWord(key, "DATE"))
                sheet.date = std::move(value);
            else if (SameWord(key, "COMMENT"))
                sheet.comment = std::move(value);
        }
        // Anything else (FLAGS, ISRC, CATALOG, PREGAP, POSTGAP, CDTEXTFILE, other REM lines)
        // says nothing about where the audio is or what it is called.
    }
    if (sheet.tracks.empty()) return Fail(error, lineNumber, "no TRACK");
    // No TRACK follows the last track, so its missing INDEX 01 can only be caught here.
    if (sheet.tracks.back().start < 0)
        return Fail(error, lineNumber,
                    "track " + std::to_string(sheet.tracks.back().number) + " has no INDEX 01");
    // `out` is written only on success; a failed parse leaves it as it was.
    out = std::move(sheet);
    return true;
}

// A track out of range gets the default span: the whole file. Example: tracks at 150 and 15415 in
// one file give 0–15415 and 15415 to the end. The second track's INDEX 00 is not used, so its
// pregap stays with the first track.
CueSpan CueTrackSpan(const CueSheet& sheet, size_t i) {
    CueSpan span;
    if (i >= sheet.tracks.size()) return span;
    const CueTrack& t = sheet.tracks[i];
    const bool firstOfFile = i == 0 || sheet.tracks[i - 1].file != t.file;
    span.start = firstOfFile ? 0 : t.start;
    if (i + 1 < sheet.tracks.size() && sheet.tracks[i + 1].file == t.file)
        span.end = sheet.tracks[i + 1].start;
    return span;
}

// A track out of range gets an empty record. TRACKTOTAL counts the tracks of every file in the
// sheet, and ALBUMARTIST is set only when the sheet names a performer.
TagRecord CueTrackTags(const CueSheet& sheet, size_t i) {
    TagRecord r;
    if (i >= sheet.tracks.size()) return r;
    const CueTrack& t = sheet.tracks[i];
    r.title = t.title;
    r.artist = t.performer.empty() ? sheet.performer : t.performer;
    r.composer = t.songwriter.empty() ? sheet.songwriter : t.songwriter;
    r.album = sheet.title;
    r.genre = sheet.genre;
    r.year = sheet.date;
    r.comment = sheet.comment;
    r.track = t.number;
    r.trackText = std::to_string(t.number);
    if (!sheet.performer.empty()) r.extra["ALBUMARTIST"] = {sheet.performer};
    r.extra["TRACKTOTAL"] = {std::to_string(sheet.tracks.size())};
    return r;
}

}  // namespace brevimo
