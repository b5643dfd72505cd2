// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The decode layer's state: initialisation, the handle tables of channels, plug-ins and
// SoundFonts, and the choice of decoder for a file.
#include "platform/bass/Bass.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/bass/Decoder.h"
#include "platform/bass/FileBytes.h"
#include "platform/bass/MpegProbe.h"
#include "platform/bass/PluginApi.h"

namespace brevimo::bass {

using detail::Decoder;
using detail::PcmFormat;

namespace {

// Per thread, so the code BASS_ErrorGetCode returns belongs to the calling thread's last call.
thread_local int t_error = BASS_OK;

// Records the error code and passes the failure value through, so each failing path is one return.
template <typename T>
T Fail(int code, T result) {
    t_error = code;
    return result;
}

// Clears the error code and returns true.
BOOL Ok() {
    t_error = BASS_OK;
    return 1;
}

// A plug-in's decoder seen as one of ours.
class PluginDecoder : public Decoder {
public:
    // Copies the plug-in's reported format field by field and marks the channel type as a plug-in
    // stream.
    PluginDecoder(const BrevimoDecodePlugin* api, void* handle, const BrevimoPcmFormat& f)
        : m_api(api), m_handle(handle) {
        m_format.rate = static_cast<int>(f.rate);
        m_format.channels = static_cast<int>(f.channels);
        m_format.bits = static_cast<int>(f.bits);
        m_format.isFloat = f.isFloat != 0;
        m_format.channelMask = f.channelMask;
        m_format.sourceBits = static_cast<int>(f.sourceBits);
        m_format.lengthBytes = f.lengthBytes;
        m_format.dataStart = f.dataStart;
        m_format.type = BASS_CTYPE_STREAM_PLUGIN;
    }
    // The plug-in handle is closed here, so dropping the decoder anywhere, including on a rejected
    // format, releases it.
    ~PluginDecoder() override { m_api->close(m_handle); }
    long Read(uint8_t* out, size_t bytes) override {
        // A negative count is an error; a count above the request is cut down, so callers never
        // advance past their buffer.
        const int64_t r = m_api->read(m_handle, out, static_cast<uint32_t>(bytes));
        if (r < 0) return -1;
        return static_cast<long>(std::min<int64_t>(r, static_cast<int64_t>(bytes)));
    }
    // seek is optional in the plug-in table, and a plug-in without it cannot seek.
    bool Seek(uint64_t frame) override { return m_api->seek && m_api->seek(m_handle, frame) == 1; }

private:
    const BrevimoDecodePlugin* m_api;
    void* m_handle;
};

// library is the dlopen handle that is closed on unload; api is the table the plug-in's entry
// function returned.
struct Plugin {
    HPLUGIN handle = 0;
    std::string path;
    void* library = nullptr;
    const BrevimoDecodePlugin* api = nullptr;
};

// music and midi pick which calls apply to the channel; plugin stays 0 unless a plug-in decodes
// it; position counts the bytes delivered; ended stays set once reached.
struct Channel {
    std::unique_ptr<Decoder> decoder;
    std::string path;
    bool music = false;
    bool midi = false;
    bool mpeg = false;
    HPLUGIN plugin = 0;
    // Stays -1 for music and MIDI channels, which never measure the file.
    int64_t fileSize = -1;
    uint64_t position = 0;
    bool ended = false;
    bool tagsLoaded = false;
    // Read from the file on the first tag request, once tagsLoaded is set.
    std::vector<char> id3v1, id3v2;
};

struct State {
    std::mutex mu;
    bool initialised = false;
    // The rate that music and MIDI channels get when their caller passes 0; BASS_Init replaces it.
    DWORD freq = 44100;
    // Stored only; nothing else reads it.
    DWORD updatePeriod = 100;
    DWORD nextHandle = 0;
    std::map<DWORD, std::shared_ptr<Channel>> channels;
    std::vector<Plugin> plugins;
    std::map<HSOUNDFONT, std::string> fonts;  // handle to file path
    std::string defaultFont;                  // path of the default font, empty for none

    // Handles are never reused within a process, so a stale one is simply invalid.
    DWORD NewHandle() {
        // Skips 0 and any handle held by a channel or font; plug-in handles come from the same
        // counter, so after a wrap from 0xFFFFFFFF the next one handed out is 1 if that is free.
        do {
            ++nextHandle;
        } while (nextHandle == 0 || channels.count(nextHandle) || fonts.count(nextHandle));
        return nextHandle;
    }
};

// A function-local static is built on first use, and the language makes that construction
// thread-safe.
State& S() {
    static State state;
    return state;
}

// The lock is held only for the lookup; the shared_ptr keeps the channel alive for the caller even
// if another thread frees the handle meanwhile.
std::shared_ptr<Channel> Find(DWORD handle) {
    State& s = S();
    std::lock_guard lock(s.mu);
    auto it = s.channels.find(handle);
    return it == s.channels.end() ? nullptr : it->second;
}

// Initialisation is checked again under the lock, because BASS_Free may have run since
// CheckFileArgs.
DWORD AddChannel(std::shared_ptr<Channel> channel) {
    State& s = S();
    std::lock_guard lock(s.mu);
    if (!s.initialised) return Fail(BASS_ERROR_INIT, DWORD{0});
    const DWORD handle = s.NewHandle();
    s.channels.emplace(handle, std::move(channel));
    t_error = BASS_OK;
    return handle;
}

// The checks every file-channel call shares; on success the path.
const char* CheckFileArgs(BOOL mem, const void* file, QWORD offset, QWORD length) {
    // Only a plain file path is accepted: no memory source and no offset or length within the
    // file.
    if (mem || !file || offset != 0 || length != 0) return Fail(BASS_ERROR_NOTAVAIL, nullptr);
    State& s = S();
    std::lock_guard lock(s.mu);
    if (!s.initialised) return Fail(BASS_ERROR_INIT, nullptr);
    return static_cast<const char*>(file);
}

// A decoder the layer delivers only within these limits.
bool Sane(const PcmFormat& f) {
    // Float must be 32-bit and integers 8, 16, 24 or 32 bits; the rate may reach 1,000,000 Hz and
    // the channel count 64.
    const bool width =
        f.isFloat ? f.bits == 32 : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    return f.rate > 0 && f.rate <= 1'000'000 && f.channels > 0 && f.channels <= 64 && width;
}

// The plug-in list is copied so each open runs without the lock; plug-ins are tried in load order
// and the first that opens the file with a sane format wins, and its handle goes into used.
std::unique_ptr<Decoder> OpenWithPlugins(const std::string& path, bool native, HPLUGIN& used) {
    std::vector<Plugin> plugins;
    {
        State& s = S();
        std::lock_guard lock(s.mu);
        plugins = s.plugins;
    }
    for (const Plugin& p : plugins) {
        BrevimoPcmFormat format{};
        void* handle = p.api->open(path.c_str(), native ? BREVIMO_DECODE_NATIVE : 0u, &format);
        if (!handle) continue;
        auto decoder = std::make_unique<PluginDecoder>(p.api, handle, format);
        if (!Sane(decoder->Format())) continue;  // closed by the destructor
        used = p.handle;
        return decoder;
    }
    return nullptr;
}

}  // namespace

DWORD BASS_GetVersion() {
    return (BASSVERSION << 16) | 0x0011;
}

int BASS_ErrorGetCode() {
    return t_error;
}

// The update period is the only option taken; every other option fails with ILLPARAM.
BOOL BASS_SetConfig(DWORD option, DWORD value) {
    if (option != BASS_CONFIG_UPDATEPERIOD) return Fail(BASS_ERROR_ILLPARAM, 0);
    State& s = S();
    std::lock_guard lock(s.mu);
    // Decode-only channels never start an update thread, whatever the period.
    s.updatePeriod = value;
    return Ok();
}

BOOL BASS_Init(int device, DWORD freq, DWORD /*flags*/, void* /*win*/, const void* /*clsid*/) {
    // Only device 0 (no sound output) and rates from 8000 to 192000 Hz are accepted.
    if (device != 0) return Fail(BASS_ERROR_DEVICE, 0);
    if (freq < 8000 || freq > 192000) return Fail(BASS_ERROR_ILLPARAM, 0);
    State& s = S();
    std::lock_guard lock(s.mu);
    if (s.initialised) return Fail(BASS_ERROR_ALREADY, 0);
    // libav is loaded on first use, not here (it costs most of a start-up); its log is quieted
    // when it loads (platform/imports/LibavLoaded.c).
    s.initialised = true;
    s.freq = freq;
    return Ok();
}

// Channels are swapped out under the lock and destroyed after it is released, so decoder
// destructors, which may call into plug-ins, run unlocked; plug-ins stay loaded.
BOOL BASS_Free() {
    std::map<DWORD, std::shared_ptr<Channel>> doomed;
    {
        State& s = S();
        std::lock_guard lock(s.mu);
        if (!s.initialised) return Fail(BASS_ERROR_INIT, 0);
        s.initialised = false;
        doomed.swap(s.channels);
        s.fonts.clear();
        s.defaultFont.clear();
    }
    doomed.clear();
    return Ok();
}

HPLUGIN BASS_PluginLoad(const char* file, DWORD /*flags*/) {
    if (!file) return Fail(BASS_ERROR_FILEOPEN, HPLUGIN{0});
    State& s = S();
    std::lock_guard lock(s.mu);
    for (const Plugin& p : s.plugins)
        if (p.path == file) return Fail(BASS_ERROR_ALREADY, p.handle);
    // RTLD_NOW resolves every symbol at load, so a plug-in with an unresolved symbol fails here;
    // RTLD_LOCAL keeps its symbols out of the global namespace.
    void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) return Fail(BASS_ERROR_FILEOPEN, HPLUGIN{0});
    auto entry =
        reinterpret_cast<BrevimoDecodePluginEntryFn>(::dlsym(library, BREVIMO_DECODE_PLUGIN_ENTRY));
    const BrevimoDecodePlugin* api = entry ? entry() : nullptr;
    // The ABI must match and open, read and close must be present; seek may be absent.
    if (!api || api->abi != BREVIMO_DECODE_PLUGIN_ABI || !api->open || !api->read || !api->close) {
        ::dlclose(library);
        return Fail(BASS_ERROR_FILEFORM, HPLUGIN{0});
    }
    Plugin p;
    p.handle = s.NewHandle();
    p.path = file;
    p.library = library;
    p.api = api;
    s.plugins.push_back(p);
    t_error = BASS_OK;
    return p.handle;
}

BOOL BASS_PluginFree(HPLUGIN handle) {
    std::vector<Plugin> unload;
    std::vector<std::shared_ptr<Channel>> doomed;
    {
        State& s = S();
        std::lock_guard lock(s.mu);
        // Handle 0 makes the predicate false for every plug-in, so all of them land in the unload
        // range; a non-zero handle moves just its own plug-in there.
        auto it = std::stable_partition(s.plugins.begin(), s.plugins.end(), [&](const Plugin& p) {
            return handle != 0 && p.handle != handle;
        });
        // An unknown non-zero handle fails with nothing changed.
        if (it == s.plugins.end() && handle != 0) return Fail(BASS_ERROR_HANDLE, 0);
        unload.assign(it, s.plugins.end());
        s.plugins.erase(it, s.plugins.end());
        // Channels decoded by an unloaded plug-in go with it.
        for (auto c = s.channels.begin(); c != s.channels.end();) {
            const bool gone = std::any_of(unload.begin(), unload.end(), [&](const Plugin& p) {
                return c->second->plugin == p.handle;
            });
            if (gone) {
                doomed.push_back(std::move(c->second));
                c = s.channels.erase(c);
            } else {
                ++c;
            }
        }
    }
    // Decoders are destroyed before dlclose, because their destructors call the plug-in's close
    // function inside the library.
    for (auto& c : doomed) c->decoder.reset();
    doomed.clear();
    for (const Plugin& p : unload) ::dlclose(p.library);
    return Ok();
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    const bool native = (flags & BASS_STREAM_NATIVE) != 0;
    const char* path = CheckFileArgs(mem, file, offset, length);
    if (!path) return 0;
    try {
        auto channel = std::make_shared<Channel>();
        channel->path = path;
        // Only a regular file with a known size is opened.
        const auto size = detail::RegularFileSize(path);
        if (!size) return Fail(BASS_ERROR_FILEOPEN, HSTREAM{0});
        channel->fileSize = static_cast<int64_t>(*size);

        // The head of the file tells the container; MPEG frames must start it unless a tag does.
        std::vector<uint8_t> head;
        // Sixteen bytes cover the magic at offsets 0 and 8 and the ID3v2 header; the read may
        // return fewer bytes, which at() allows for.
        if (!detail::ReadFileRange(path, 0, 16, head)) return Fail(BASS_ERROR_FILEOPEN, 0u);
        const uint64_t id3 = detail::Id3v2BlockSize(head);
        std::vector<uint8_t> body;
        // A tag size larger than the file is ignored, and the scan starts at byte 0.
        const uint64_t bodyStart = id3 <= *size ? id3 : 0;
        if (!detail::ReadFileRange(path, bodyStart, detail::kMpegScanBytes + 8192, body))
            return Fail(BASS_ERROR_FILEOPEN, 0u);
        // True only when all four bytes exist in head and match, so a file shorter than where + 4
        // matches nothing.
        auto at = [&](size_t where, const char* magic) {
            return head.size() >= where + 4 && std::memcmp(head.data() + where, magic, 4) == 0;
        };

        std::unique_ptr<Decoder> decoder;
        bool containerKnown = false;
        // An Ogg head that fails this check gets no decoder here, but the plug-ins still get to
        // try it.
        if (at(0, "OggS")) {
            // Version 0 and the first page of a stream, or it is not an Ogg file's start.
            if (head.size() >= 6 && head[4] == 0 && (head[5] & 0x02))
                decoder = detail::OpenVorbisDecoder(path);
        } else if (((at(0, "RIFF") || at(0, "RIFX") || at(0, "RF64")) && at(8, "WAVE")) ||
                   (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))) {
            // WAV and AIFF decode here or not at all.
            decoder = detail::OpenSndfileDecoder(path, native);
            // Marking the container known keeps the plug-ins from trying a WAV or AIFF file that
            // the built-in decoder refused.
            containerKnown = true;
        } else if (!detail::HasForeignSignature(body)) {
            if (auto first = detail::FindMpegStart(body, *size - bodyStart, id3 > 0)) {
                const auto header = detail::ParseMpegHeader(&body[*first]);
                // The decoder starts at the first frame's file offset, the tag length plus the
                // frame's place in the scanned body.
                decoder = detail::OpenMpegDecoder(path, static_cast<int64_t>(bodyStart + *first),
                                                  header->layer);
                channel->mpeg = decoder != nullptr;
            }
        }
        // Plug-ins get everything not decoded above except WAV and AIFF, including Ogg and MPEG
        // files the built-in decoders refused.
        if (!decoder && !containerKnown) decoder = OpenWithPlugins(path, native, channel->plugin);
        // Built-in decoders face the same format limits as plug-ins.
        if (!decoder || !Sane(decoder->Format())) return Fail(BASS_ERROR_FILEFORM, HSTREAM{0});
        channel->decoder = std::move(decoder);
        return AddChannel(std::move(channel));
    } catch (const std::bad_alloc&) {
        return Fail(BASS_ERROR_MEM, HSTREAM{0});
    }
}

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD /*flags*/,
                      DWORD freq) {
    const char* path = CheckFileArgs(mem, file, offset, length);
    if (!path) return 0;
    try {
        auto channel = std::make_shared<Channel>();
        channel->path = path;
        channel->music = true;
        DWORD rate = freq;
        // A rate of 0 means the rate given to BASS_Init, read under the lock.
        if (rate == 0) {
            std::lock_guard lock(S().mu);
            rate = S().freq;
        }
        channel->decoder = detail::OpenModuleDecoder(path, static_cast<int>(rate));
        if (!channel->decoder) return Fail(BASS_ERROR_FILEFORM, HMUSIC{0});
        return AddChannel(std::move(channel));
    } catch (const std::bad_alloc&) {
        return Fail(BASS_ERROR_MEM, HMUSIC{0});
    }
}

// The default font is copied when the stream is created, so a later change to the default leaves
// this stream as it is.
HSTREAM BASS_MIDI_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                   DWORD /*flags*/, DWORD freq) {
    const char* path = CheckFileArgs(mem, file, offset, length);
    if (!path) return 0;
    try {
        auto channel = std::make_shared<Channel>();
        channel->path = path;
        channel->midi = true;
        DWORD rate = freq;
        std::string font;
        {
            std::lock_guard lock(S().mu);
            if (rate == 0) rate = S().freq;
            font = S().defaultFont;
        }
        channel->decoder = detail::OpenMidiDecoder(path, static_cast<int>(rate), font);
        if (!channel->decoder) return Fail(BASS_ERROR_FILEFORM, HSTREAM{0});
        return AddChannel(std::move(channel));
    } catch (const std::bad_alloc&) {
        return Fail(BASS_ERROR_MEM, HSTREAM{0});
    }
}

namespace {

// The kind must match: a music handle passed to BASS_StreamFree fails, and MIDI channels count as
// streams.
BOOL FreeChannel(DWORD handle, bool music) {
    std::shared_ptr<Channel> doomed;
    {
        State& s = S();
        std::lock_guard lock(s.mu);
        auto it = s.channels.find(handle);
        if (it == s.channels.end() || it->second->music != music) return Fail(BASS_ERROR_HANDLE, 0);
        doomed = std::move(it->second);
        s.channels.erase(it);
    }
    // The decoder is destroyed here, outside the lock, unless another thread still holds the
    // channel from Find; it then goes when that thread lets go.
    doomed.reset();
    return Ok();
}

}  // namespace

BOOL BASS_StreamFree(HSTREAM handle) {
    return FreeChannel(handle, false);
}

BOOL BASS_MusicFree(HMUSIC handle) {
    return FreeChannel(handle, true);
}

// Only a byte length is given; a length of 0 means the decoder does not know it.
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    auto c = Find(handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, ~QWORD{0});
    if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL, ~QWORD{0});
    const uint64_t length = c->decoder->Format().lengthBytes;
    if (length == 0) return Fail(BASS_ERROR_NOTAVAIL, ~QWORD{0});
    t_error = BASS_OK;
    return length;
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    auto c = Find(handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, ~QWORD{0});
    if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL, ~QWORD{0});
    t_error = BASS_OK;
    return c->position;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
    auto c = Find(handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, 0);
    const auto frame = static_cast<QWORD>(c->decoder->Format().FrameBytes());
    // Only forward from the start, before anything was read, and to a whole frame.
    if (mode != BASS_POS_BYTE || frame == 0 || pos % frame != 0 || c->position != 0 || c->ended)
        return Fail(BASS_ERROR_NOTAVAIL, 0);
    if (!c->decoder->Seek(pos / frame)) return Fail(BASS_ERROR_NOTAVAIL, 0);
    c->position = pos;
    return Ok();
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    auto c = Find(handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, -1.0);
    const PcmFormat& f = c->decoder->Format();
    t_error = BASS_OK;
    // Bytes divided by bytes per second: 176400 bytes of 44100 Hz stereo 16-bit are 1.0 second.
    return static_cast<double>(pos) / (static_cast<double>(f.rate) * f.FrameBytes());
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    auto c = Find(handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, 0);
    if (!info) return Fail(BASS_ERROR_ILLPARAM, 0);
    const PcmFormat& f = c->decoder->Format();
    *info = BASS_CHANNELINFO{};
    info->freq = static_cast<DWORD>(f.rate);
    info->chans = static_cast<DWORD>(f.channels);
    // Every channel is decode-only; the 8-bit and float flags follow the delivered format.
    info->flags = BASS_STREAM_DECODE | (f.bits == 8 ? BASS_SAMPLE_8BITS : 0) |
                  (f.isFloat ? BASS_SAMPLE_FLOAT : 0);
    info->bits = static_cast<DWORD>(f.bits);
    info->chanmask = f.channelMask;
    info->ctype = f.type;
    info->origres = static_cast<DWORD>(f.sourceBits);
    info->plugin = c->plugin;
    // The pointer stays valid only while the channel lives.
    info->filename = c->path.c_str();
    return Ok();
}

QWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode) {
    auto c = Find(handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, ~QWORD{0});
    // Music and MIDI are read whole when they load: no file position to speak of.
    if (c->music || c->midi) return Fail(BASS_ERROR_NOTAVAIL, ~QWORD{0});
    // END gives the file size; START gives where the decoder's data begins, when the decoder knows
    // it.
    switch (mode) {
        case BASS_FILEPOS_END:
            t_error = BASS_OK;
            return static_cast<QWORD>(c->fileSize);
        case BASS_FILEPOS_START:
            if (c->decoder->Format().dataStart < 0) return Fail(BASS_ERROR_NOTAVAIL, ~QWORD{0});
            t_error = BASS_OK;
            return static_cast<QWORD>(c->decoder->Format().dataStart);
        default:
            return Fail(BASS_ERROR_NOTAVAIL, ~QWORD{0});
    }
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    auto c = Find(handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, ~DWORD{0});
    // A length with any of its top four bits set is refused, which keeps requests under 2^28
    // bytes.
    if (!buffer || (length & 0xF0000000u)) return Fail(BASS_ERROR_ILLPARAM, ~DWORD{0});
    const size_t frame = static_cast<size_t>(c->decoder->Format().FrameBytes());
    const size_t want = length - length % frame;
    // Once ended, a channel fails at once without reading.
    if (c->ended) return Fail(BASS_ERROR_ENDED, ~DWORD{0});
    if (want == 0) {
        t_error = BASS_OK;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    size_t filled = 0;
    bool failed = false;
    // Read may return less than asked, so the loop continues until the request is full or the
    // decoder stops.
    while (filled < want) {
        const long r = c->decoder->Read(out + filled, want - filled);
        // Either the end or an error ends the channel for good; later calls get BASS_ERROR_ENDED.
        if (r <= 0) {
            failed = r < 0;
            c->ended = true;
            break;
        }
        filled += static_cast<size_t>(r);
    }
    // A decoder that returns a partial frame has those trailing bytes dropped, so the position
    // stays on a whole frame.
    filled -= filled % frame;
    c->position += filled;
    // An error is reported only when no data came; with data, the data is returned and the next
    // call reports the end.
    if (filled == 0) return Fail(failed ? BASS_ERROR_DECODE : BASS_ERROR_ENDED, ~DWORD{0});
    t_error = BASS_OK;
    return static_cast<DWORD>(filled);
}

const char* BASS_ChannelGetTags(DWORD handle, DWORD tags) {
    auto c = Find(handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, nullptr);
    if (tags != BASS_TAG_ID3 && tags != BASS_TAG_ID3V2) return Fail(BASS_ERROR_NOTAVAIL, nullptr);
    // Tags are kept only for channels opened by the MPEG decoder.
    if (!c->mpeg) return Fail(BASS_ERROR_NOTAVAIL, nullptr);
    if (!c->tagsLoaded) {
        c->tagsLoaded = true;
        std::vector<uint8_t> bytes;
        const auto size = static_cast<uint64_t>(c->fileSize);
        // An ID3v1 tag is the last 128 bytes of the file when they begin with "TAG".
        if (size >= 128 && detail::ReadFileRange(c->path, size - 128, 128, bytes) &&
            bytes.size() == 128 && std::memcmp(bytes.data(), "TAG", 3) == 0)
            c->id3v1.assign(bytes.begin(), bytes.end());
        // Only a whole block is handed out: its header's size is what a reader will trust.
        if (detail::ReadFileRange(c->path, 0, 10, bytes)) {
            // The ten-byte header gives the whole tag block's size, or 0 when there is no tag.
            const uint64_t total = detail::Id3v2BlockSize(bytes);
            if (total && total <= size &&
                detail::ReadFileRange(c->path, 0, static_cast<size_t>(total), bytes) &&
                bytes.size() == total)
                c->id3v2.assign(bytes.begin(), bytes.end());
        }
    }
    // The pointer points into the channel's own vector and stays valid while the channel lives.
    const std::vector<char>& block = tags == BASS_TAG_ID3 ? c->id3v1 : c->id3v2;
    if (block.empty()) return Fail(BASS_ERROR_NOTAVAIL, nullptr);
    t_error = BASS_OK;
    return block.data();
}

HSOUNDFONT BASS_MIDI_FontInit(const void* file, DWORD /*flags*/) {
    if (!file) return Fail(BASS_ERROR_FILEOPEN, HSOUNDFONT{0});
    const std::string path = static_cast<const char*>(file);
    std::vector<uint8_t> head;
    if (!detail::RegularFileSize(path) || !detail::ReadFileRange(path, 0, 12, head))
        return Fail(BASS_ERROR_FILEOPEN, HSOUNDFONT{0});
    // A SoundFont must be a RIFF file of form sfbk; only its path is kept, and the file is read no
    // further here.
    if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 ||
        std::memcmp(head.data() + 8, "sfbk", 4) != 0)
        return Fail(BASS_ERROR_FILEFORM, HSOUNDFONT{0});
    State& s = S();
    std::lock_guard lock(s.mu);
    const HSOUNDFONT handle = s.NewHandle();
    s.fonts.emplace(handle, path);
    t_error = BASS_OK;
    return handle;
}

BOOL BASS_MIDI_FontFree(HSOUNDFONT handle) {
    State& s = S();
    std::lock_guard lock(s.mu);
    // Only the handle goes; the default font and existing streams keep their own copy of the path.
    if (!s.fonts.erase(handle)) return Fail(BASS_ERROR_HANDLE, 0);
    return Ok();
}

BOOL BASS_MIDI_StreamSetFonts(HSTREAM handle, const void* fonts, DWORD count) {
    // One font per stream here: the first entry, all its presets.
    std::string path;
    {
        State& s = S();
        std::lock_guard lock(s.mu);
        // With a count of 0 the path stays empty, which clears the font.
        if (count > 0) {
            if (!fonts) return Fail(BASS_ERROR_ILLPARAM, 0);
            const auto* list = static_cast<const BASS_MIDI_FONT*>(fonts);
            auto it = s.fonts.find(list[0].font);
            if (it == s.fonts.end()) return Fail(BASS_ERROR_HANDLE, 0);
            path = it->second;
        }
        // Handle 0 sets the default that later MIDI streams take when they are created.
        if (handle == 0) {
            s.defaultFont = path;
            return Ok();
        }
    }
    auto c = Find(handle);
    // A handle that is not a MIDI stream fails as an invalid handle.
    if (!c || !c->midi) return Fail(BASS_ERROR_HANDLE, 0);
    if (!c->decoder->SetFont(path)) return Fail(BASS_ERROR_NOTAVAIL, 0);
    return Ok();
}

BOOL TAGS_Read(DWORD handle, TagRecord& tags) {
    auto c = Find(handle);
    if (!c) return Fail(BASS_ERROR_HANDLE, 0);
    TagRecord read;
    // The tags are read from the file on every call; the caller's record changes only on success.
    try {
        if (c->midi || !detail::ReadTags(c->path, read)) return Fail(BASS_ERROR_NOTAVAIL, 0);
    } catch (...) {
        // A text TagLib cannot convert: no tags rather than some of them.
        return Fail(BASS_ERROR_NOTAVAIL, 0);
    }
    tags = std::move(read);
    return Ok();
}

}  // namespace brevimo::bass
