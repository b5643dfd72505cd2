// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/store/QtSettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

namespace brevimo {

namespace {

// An empty group: a name at the top of the file (under [General]).
std::string KeyText(std::string_view group, std::string_view name) {
    std::string key(group);
    if (!key.empty()) key += '/';
    key += name;
    return key;
}

QString Key(std::string_view group, std::string_view name) {
    const std::string key = KeyText(group, name);
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Slashed(std::string key) {
    for (char& c : key)
        if (c == '\\') c = '/';
    return key;
}

// Every "section/key" of an INI file with the text after its '=' as written. QSettings itself
// reads an unquoted ',' as a list separator and ';' as the start of a comment, so
// "Title=Hello, World" would come back as "Hello,World"; a value typed by hand keeps its
// characters from here.
std::map<std::string, std::string> ReadRawIni(const QString& fileName) {
    std::map<std::string, std::string> raw;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return raw;
    std::string section;
    while (!file.atEnd()) {
        const std::string line = Trimmed(file.readLine(1 << 20).toStdString());
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            section =
                close == std::string::npos ? std::string() : Slashed(line.substr(1, close - 1));
            if (section == "General") section.clear();
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Slashed(Trimmed(line.substr(0, eq)));
        if (!section.empty()) key = section + "/" + key;
        raw[key] = Trimmed(line.substr(eq + 1));
    }
    return raw;
}

// Whether an INI value is taken as the characters it holds. QSettings writes a text that holds
// ',' or ';' wholly in double quotes, and escapes '\\' and '"' with a backslash; so a value with
// none of these is plain, and one with an unquoted ',' or ';' was typed by hand. Anything else
// (a quoted value, an escape, an @-type) is left to QSettings' own reading.
bool TakenAsTyped(const std::string& value) {
    if (value.empty() || value[0] == '@') return false;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return false;
    if (value.find_first_of(",;") != std::string::npos) return true;
    return value.find_first_of("\\\"") == std::string::npos;
}

}  // namespace

QtSettingsStore::QtSettingsStore() = default;
QtSettingsStore::QtSettingsStore(const std::string& file) : m_file(file) {}
QtSettingsStore::~QtSettingsStore() = default;

std::string QtSettingsStore::FileName() const {
    if (m_settings) return m_settings->fileName().toStdString();
    return m_file;
}

bool QtSettingsStore::OpenForRead() {
    // The native format is an INI file named Brevimo.conf under $XDG_CONFIG_HOME/Zornath here,
    // and the registry key Software\Zornath\Brevimo on Windows.
    if (m_file.empty())
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 "Zornath", "Brevimo");
    else
        m_settings =
            std::make_unique<QSettings>(QString::fromStdString(m_file), QSettings::IniFormat);
    // The user's own file only: no organisation-wide or system-wide values behind it.
    m_settings->setFallbacksEnabled(false);
    // An unreadable file (or a folder in its place) keeps every default and is never written.
    // A malformed one is read value by value like any other: QSettings parses INI sections
    // lazily and caches parsed files for the process, so a whole-file FormatError would only
    // show on the first open; lines that parse count, the rest are missing values.
    QFileInfo info(m_settings->fileName());
    if ((info.exists() && !info.isReadable()) || m_settings->status() == QSettings::AccessError) {
        m_settings.reset();
        return false;
    }
    m_raw = ReadRawIni(m_settings->fileName());
    return true;
}

bool QtSettingsStore::OpenForWrite() {
    if (!OpenForRead()) return false;
    if (!m_settings->isWritable()) {
        m_settings.reset();
        return false;
    }
    return true;
}

bool QtSettingsStore::ReadInt(std::string_view group, std::string_view name, int32_t& value) {
    if (!m_settings) return false;
    QVariant v = m_settings->value(Key(group, name));
    if (!v.isValid()) return false;
    // A DWORD: accept the signed and the unsigned 32-bit range; anything else cannot be read.
    // Decimal only: a leading zero does not make a stored number octal.
    bool ok = false;
    qlonglong n = v.toString().trimmed().toLongLong(&ok, 10);
    if (!ok || n < INT32_MIN || n > UINT32_MAX) return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(n));
    return true;
}

bool QtSettingsStore::ReadText(std::string_view group, std::string_view name, std::string& value) {
    if (!m_settings) return false;
    QVariant v = m_settings->value(Key(group, name));
    if (!v.isValid()) return false;
    if (auto raw = m_raw.find(KeyText(group, name));
        raw != m_raw.end() && TakenAsTyped(raw->second)) {
        value = raw->second;
        return true;
    }
    // QSettings hands a comma-separated INI value back as a list; it was one text.
    if (v.typeId() == QMetaType::QStringList)
        value = v.toStringList().join(',').toStdString();
    else if (v.canConvert<QString>())
        value = v.toString().toStdString();
    else
        return false;  // a hand-written @Rect(...) or the like is no text
    return true;
}

void QtSettingsStore::WriteInt(std::string_view group, std::string_view name, int32_t value) {
    if (m_settings) m_settings->setValue(Key(group, name), static_cast<int>(value));
}

void QtSettingsStore::WriteText(std::string_view group, std::string_view name,
                                std::string_view value) {
    if (m_settings)
        m_settings->setValue(Key(group, name),
                             QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void QtSettingsStore::Close() {
    if (m_settings) m_settings->sync();
    m_settings.reset();
    m_raw.clear();
}

}  // namespace brevimo
