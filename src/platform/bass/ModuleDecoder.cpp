// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// MOD-family music (MOD, XM, IT, S3M, MTM, UMX, MO3 ...) through libopenmpt, rendered as 16-bit
// stereo at the channel's rate. The length comes from libopenmpt's scan of the song, made when
// the module loads; the song plays once.
#include <libopenmpt/libopenmpt.h>

#include <cmath>

#include "platform/bass/Bass.h"
#include "platform/bass/Decoder.h"
#include "platform/bass/FileBytes.h"

namespace brevimo::bass::detail {

namespace {

constexpr uint64_t kMaxModuleBytes = 256ull << 20;

struct ModuleDeleter {
    void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};

class ModuleDecoder : public Decoder {
public:
    bool Open(const std::string& path, int rate) {
        if (rate < 8000 || rate > 192000) return false;  // what libopenmpt renders
        const auto size = RegularFileSize(path);
        if (!size) return false;
        // A look at the header first, so that no other kind of file is read whole.
        std::vector<uint8_t> head;
        if (!ReadFileRange(path, 0, openmpt_probe_file_header_get_recommended_size(), head))
            return false;
        if (openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, head.data(),
                                      head.size(), *size, openmpt_log_func_silent, nullptr,
                                      openmpt_error_func_ignore, nullptr, nullptr,
                                      nullptr) != OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS)
            return false;
        std::vector<uint8_t> data;
        if (!ReadWholeFile(path, kMaxModuleBytes, data)) return false;
        m_module.reset(openmpt_module_create_from_memory2(
            data.data(), data.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
            nullptr, nullptr, nullptr, nullptr));
        if (!m_module) return false;
        openmpt_module_set_repeat_count(m_module.get(), 0);
        // The song ends where its length says, without libopenmpt's fade-out behind it.
        openmpt_module_ctl_set_text(m_module.get(), "play.at_end", "stop");
        m_format.rate = rate;
        m_format.channels = 2;
        m_format.bits = 16;
        m_format.type = BASS_CTYPE_MUSIC;
        const double seconds = openmpt_module_get_duration_seconds(m_module.get());
        if (std::isfinite(seconds) && seconds > 0)
            m_format.lengthBytes = static_cast<uint64_t>(std::llround(seconds * rate)) * 4;
        return true;
    }

    long Read(uint8_t* out, size_t bytes) override {
        const size_t frames = bytes / 4;
        size_t done = 0;
        while (done < frames) {
            const size_t n =
                openmpt_module_read_interleaved_stereo(m_module.get(), m_format.rate, frames - done,
                                                       reinterpret_cast<int16_t*>(out) + done * 2);
            if (n == 0) break;
            done += n;
        }
        return static_cast<long>(done * 4);
    }

private:
    std::unique_ptr<openmpt_module, ModuleDeleter> m_module;
};

}  // namespace

std::unique_ptr<Decoder> OpenModuleDecoder(const std::string& path, int rate) {
    auto decoder = std::make_unique<ModuleDecoder>();
    if (!decoder->Open(path, rate)) return nullptr;
    return decoder;
}

}  // namespace brevimo::bass::detail
