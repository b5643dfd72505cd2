// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MutagenTags.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace brevimo::test {

namespace {

// Prints the file's items and pictures as one JSON object; byte values as hex.
constexpr const char* kScript = R"PY(
import json, struct, sys
import mutagen
from mutagen.asf import ASF
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm

def text(v):
    if isinstance(v, bool): return "1" if v else "0"
    if isinstance(v, tuple): return "%d/%d" % v
    if isinstance(v, (bytes, bytearray)): return bytes(v).decode("utf-8", "replace")
    return str(v)

def asf_picture(b):
    kind = b[0]
    size = struct.unpack_from("<I", b, 1)[0]
    pos = 5
    texts = []
    for _ in range(2):
        end = pos
        while b[end:end + 2] != b"\0\0": end += 2
        texts.append(b[pos:end].decode("utf-16-le"))
        pos = end + 2
    return {"type": kind, "mime": texts[0], "description": texts[1], "data": b[pos:pos + size].hex()}

f = mutagen.File(sys.argv[1])
out = {"items": {}, "pictures": []}
if f is not None and f.tags is not None:
    for key, values in f.tags.items():
        if not isinstance(values, list): values = [values]
        if isinstance(f, MP4) and key == "covr":
            for c in values:
                mime = "image/png" if c.imageformat == MP4Cover.FORMAT_PNG else "image/jpeg"
                out["pictures"].append({"type": -1, "mime": mime, "description": "", "data": bytes(c).hex()})
            continue
        if isinstance(f, ASF) and key == "WM/Picture":
            out["pictures"] += [asf_picture(bytes(v.value)) for v in values]
            continue
        if isinstance(f, ASF): values = [v.value for v in values]
        out["items"][key] = [text(v) for v in values]
    for p in getattr(f, "pictures", []) or []:
        out["pictures"].append({"type": p.type, "mime": p.mime, "description": p.desc, "data": p.data.hex()})
    if hasattr(f.tags, "getall"):
        for p in f.tags.getall("APIC"):
            out["pictures"].append({"type": p.type, "mime": p.mime, "description": p.desc, "data": p.data.hex()})
    out["ok"] = True
json.dump(out, sys.stdout)
)PY";

// Turns the script's hex text back into bytes, two digits per byte. For example, "89504e" gives
// the three bytes 0x89 0x50 0x4E. The loop needs both characters of a pair, so an odd trailing
// digit is dropped.
std::string Unhex(const std::string& hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Wraps text in single quotes so the shell passes the script and the path to python3 as single
// arguments with nothing expanded. Each embedded single quote becomes '\'', which closes the
// quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// std::system gives 0 only when python3 ran and the import succeeded. The import's error text goes
// to /dev/null, so a missing module shows only as a nonzero status.
bool HaveMutagen() {
    return std::system("/usr/bin/python3 -c 'import mutagen' 2>/dev/null") == 0;
}

MutagenFile ReadMutagen(const std::string& path) {
    MutagenFile file;
    // The script goes inline after -c and the path follows it, so inside the script the path is
    // sys.argv[1].
    const std::string command = "/usr/bin/python3 -c " + Quote(kScript) + " " + Quote(path);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return file;
    std::string output;
    char buffer[65536];
    // Collects the script's whole standard output in 64 KiB pieces until fread returns 0. Picture
    // bytes arrive as hex, so the text is about twice the pictures' size.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    // A nonzero exit status, such as the script raising on a file mutagen cannot parse, returns
    // with ok false and nothing filled.
    if (::pclose(pipe) != 0) return file;
    // With exceptions off, bad JSON gives a discarded value instead of throwing. The script writes
    // "ok" only when mutagen recognised the file and found tags, so an untagged file also comes
    // back with ok false.
    const auto json = nlohmann::json::parse(output, nullptr, false);
    if (json.is_discarded() || !json.value("ok", false)) return file;
    for (const auto& [key, values] : json["items"].items())
        file.items[key] = values.get<std::vector<std::string>>();
    // Pictures keep the script's order: MP4 covr and ASF WM/Picture entries first, as they turn up
    // among the items, then the format's pictures list, then ID3 APIC frames.
    for (const auto& p : json["pictures"])
        file.pictures.push_back({p["type"].get<int>(), p["mime"].get<std::string>(),
                                 p["description"].get<std::string>(),
                                 Unhex(p["data"].get<std::string>())});
    // Set only after every item and picture was copied; a JSON shape the get<> calls cannot read
    // throws before this point.
    file.ok = true;
    return file;
}

}  // namespace brevimo::test
